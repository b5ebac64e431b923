#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "OrvaneCore/Firmware/FirmwareRelease.hpp"

namespace orvane {

// Where the updater package of a release comes from.
class FirmwareDownloadPort {
 public:
  virtual ~FirmwareDownloadPort() = default;

  // The release's updater package. Only bytes whose md5HexString equals
  // `release.md5()` are returned. Fails with OrvaneError (`network`,
  // `checksumMismatch`); gives up with CancellationError when `stop` is
  // requested.
  virtual std::vector<std::uint8_t> download(const FirmwareRelease& release,
                                             std::stop_token stop) = 0;
};

}  // namespace orvane
