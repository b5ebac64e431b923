#pragma once

#include <string>
#include <variant>
#include <vector>

#include "OrvaneCore/Domain/FirmwareIncompatibility.hpp"
#include "OrvaneCore/Firmware/FirmwareRelease.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

struct KeyboardSummary;

// An updater package that has been validated and is ready to flash. Every
// package made gets a new identifier, and packages compare by it alone.
struct FirmwarePackage {
  struct Source {
    // Downloaded from the official catalog.
    struct Catalog {
      FirmwareRelease release;
      friend bool operator==(const Catalog&, const Catalog&) = default;
    };
    // An updater file chosen by the user: its path (or file URL).
    struct LocalFile {
      std::string url;
      friend bool operator==(const LocalFile&, const LocalFile&) = default;
    };
    // Built by the custom-firmware lab for a saved variant.
    struct CustomBuild {
      UUID variantID;
      std::string name;
      friend bool operator==(const CustomBuild&, const CustomBuild&) = default;
    };

    using Case = std::variant<Catalog, LocalFile, CustomBuild>;
    Case value;

    static Source catalog(FirmwareRelease release) { return {Catalog{std::move(release)}}; }
    static Source localFile(std::string url) { return {LocalFile{std::move(url)}}; }
    static Source customBuild(UUID variantID, std::string name) {
      return {CustomBuild{variantID, std::move(name)}};
    }

    friend bool operator==(const Source&, const Source&) = default;
  };

  UUID id;  // new for every package
  Source source;
  // MD5 of the whole updater file as read or built, upper-case hexadecimal.
  std::string fileMD5;
  UpdaterImage image;

  // The release's name, the file's name without its folders, or the variant's
  // name.
  std::string displayName() const;

  // Why the package does not fit `keyboard`, before anything is opened: a
  // target mismatch (the image's vendor and product ID differ from the
  // keyboard's), then a missing update interface (no interface exposes the
  // image's usage page). Empty when it fits. Report lengths are checked only
  // on an open channel.
  std::vector<FirmwareIncompatibility> incompatibilities(const KeyboardSummary& keyboard) const;

  friend bool operator==(const FirmwarePackage& a, const FirmwarePackage& b) {
    return a.id == b.id;
  }
};

}  // namespace orvane
