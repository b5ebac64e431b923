#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"
#include "OrvaneCore/Firmware/FirmwareDownloadPort.hpp"

namespace orvane {

// The client of the maker's driver-list web service: fetches the published
// releases, and delivers a release's updater package from the package cache
// when a cached copy still matches the release's MD5, else downloads it,
// checks it and stores it. Requests go out with libcurl, https only, with
// certificate and host verification, also across redirects.
//
// A stateless value apart from the cache files; usable from any thread.
class OrvaneFirmwareCatalog final : public FirmwareCatalogPort, public FirmwareDownloadPort {
 public:
  // How requests are made.
  struct Session {
    // Host (and optional ":port") of the driver-list service. There is no
    // built-in default: the composition root passes the configured one.
    std::string catalogHost;
    // Certificates to trust instead of the system's store (a PEM file).
    std::optional<std::filesystem::path> caBundle;
    // Largest bodies accepted; a longer response fails the request.
    std::size_t maxCatalogBytes = std::size_t{16} << 20;
    std::size_t maxPackageBytes = std::size_t{64} << 20;
    // A request fails when no byte moves for this long (connecting included).
    std::chrono::seconds timeout{60};
  };

  static constexpr const char* kUserAgent = "WinHTTP Client/1.0";
  static constexpr const char* kCatalogPath = "/goods_drive/getDriveList";
  static constexpr const char* kCatalogQuery = "is_formal=1&limit=10000";

  static constexpr const char* kUnreadableCatalogText = "固件目录格式无法解析";
  static constexpr const char* kCatalogCodeText = "固件目录返回 code ";
  static constexpr const char* kDownloadMismatchText = "下载文件 MD5 与目录不一致";

  // Throws std::invalid_argument when the host is empty or is not a plain
  // host name or address with an optional port. Removes the temporary files
  // that cache writes of dead processes left in the cache.
  OrvaneFirmwareCatalog(Session session, std::filesystem::path cacheDirectory,
                        Diagnostics diagnostics);

  // https://<catalogHost>/goods_drive/getDriveList?is_formal=1&limit=10000
  const std::string& catalogURL() const noexcept { return catalogURL_; }
  const Session& session() const noexcept { return session_; }
  const std::filesystem::path& cacheDirectory() const noexcept { return cacheDirectory_; }

  // The published releases in the service's order. Fails with
  // OrvaneError::network (transport failure, HTTP status outside 200-299,
  // unreadable reply, service code other than 0); CancellationError when
  // `stop` is requested.
  std::vector<FirmwareRelease> releases(std::stop_token stop) override;

  // The release's package, whose md5HexString equals `release.md5()`. Fails
  // with OrvaneError::network, OrvaneError::checksumMismatch or
  // CancellationError; a cache that cannot be read or written is not an
  // error.
  std::vector<std::uint8_t> download(const FirmwareRelease& release, std::stop_token stop) override;

  // The releases of one reply body of the service (what releases() does
  // after the request). Throws OrvaneError::network.
  static std::vector<FirmwareRelease> decodeReleases(std::span<const std::uint8_t> body);

  // A catalog entry's address made usable: "http" becomes "https"; none for
  // any other scheme, no scheme, no or an empty host, or text that is not a
  // URL.
  static std::optional<std::string> usableDownloadURL(std::string_view address);

  // The name of a release's file in the package cache: its MD5 when that is
  // 32 hexadecimal digits, else the last path component of its address with
  // every character outside [A-Za-z0-9._-] replaced by "_". Never empty,
  // never "." or "..", never containing "/".
  static std::string cacheFileName(const FirmwareRelease& release);

 private:
  std::vector<std::uint8_t> fetch(const std::string& url, std::size_t limit,
                                  const std::stop_token& stop) const;
  std::optional<std::vector<std::uint8_t>> readCache(const std::filesystem::path& file) const;
  void writeCache(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) const;

  Session session_;
  std::filesystem::path cacheDirectory_;
  Diagnostics diagnostics_;
  std::string catalogURL_;
};

}  // namespace orvane
