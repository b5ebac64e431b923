#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"

namespace orvane {

struct KeyboardModel;

// One release of the maker's firmware catalog. Identified by its name.
class FirmwareRelease {
 public:
  // `md5` is stored in upper case, the one form in which package digests are
  // compared, whatever case the catalog writes.
  FirmwareRelease(std::string name, int deviceIndex, std::string versionCode,
                  std::string versionName, std::string downloadURL, std::string md5, bool isForced);

  // The updater's catalog name, e.g. a model's catalog name, "_" and digits.
  const std::string& name() const noexcept { return name_; }
  const std::string& id() const noexcept { return name_; }
  int deviceIndex() const noexcept { return deviceIndex_; }
  // Hexadecimal text as the catalog writes it, e.g. "0117".
  const std::string& versionCode() const noexcept { return versionCode_; }
  // As shown to users, e.g. "0.1.1.7".
  const std::string& versionName() const noexcept { return versionName_; }
  const std::string& downloadURL() const noexcept { return downloadURL_; }
  const std::string& md5() const noexcept { return md5_; }
  bool isForced() const noexcept { return isForced_; }

  // The version code read as hexadecimal; none when the catalog's text is not
  // a valid code.
  std::optional<FirmwareVersion> version() const {
    return FirmwareVersion::fromHexCode(versionCode_);
  }

  // The newest release of `model` in `releases`: among the releases named
  // like the model's catalog name, "_" and only numeric characters (none at
  // all included), the first with the highest version code; a code that does
  // not parse counts as 0 for the one held and never wins for a newcomer.
  // None for a model without a catalog name or without such a release.
  static std::optional<FirmwareRelease> latest(const KeyboardModel& model,
                                               const std::vector<FirmwareRelease>& releases);

  friend bool operator==(const FirmwareRelease&, const FirmwareRelease&) = default;

 private:
  std::string name_;
  int deviceIndex_;
  std::string versionCode_;
  std::string versionName_;
  std::string downloadURL_;
  std::string md5_;
  bool isForced_;
};

}  // namespace orvane
