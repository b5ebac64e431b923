#include "OrvaneCore/Firmware/FirmwareRelease.hpp"

#include <algorithm>

namespace orvane {

FirmwareRelease::FirmwareRelease(std::string name, int deviceIndex, std::string versionCode,
                                 std::string versionName, std::string downloadURL, std::string md5,
                                 bool isForced)
    : name_(std::move(name)),
      deviceIndex_(deviceIndex),
      versionCode_(std::move(versionCode)),
      versionName_(std::move(versionName)),
      downloadURL_(std::move(downloadURL)),
      md5_(std::move(md5)),
      isForced_(isForced) {
  std::transform(md5_.begin(), md5_.end(), md5_.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
}

}  // namespace orvane
