#pragma once

#include <string>
#include <utility>

#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"
#include "OrvaneCore/Firmware/FirmwareDownloadPort.hpp"

namespace orvane {

// A catalog and downloader that refuse every call with OrvaneError::network
// carrying the text they were made with: the command-line tool's, which does
// no firmware work and points the user to the application, or the
// application's when its build names no official catalog.
class UnavailableFirmwareCatalog final : public FirmwareCatalogPort, public FirmwareDownloadPort {
 public:
  static constexpr const char* kText = "命令行不提供固件升级，请在 ORVANE Ruzezuv 里操作";

  explicit UnavailableFirmwareCatalog(std::string text = kText) : text_(std::move(text)) {}

  const std::string& text() const noexcept { return text_; }

  std::vector<FirmwareRelease> releases(std::stop_token stop) override;
  std::vector<std::uint8_t> download(const FirmwareRelease& release, std::stop_token stop) override;

 private:
  std::string text_;
};

}  // namespace orvane
