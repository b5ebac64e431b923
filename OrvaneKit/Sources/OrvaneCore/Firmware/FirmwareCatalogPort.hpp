#pragma once

#include <stop_token>
#include <vector>

#include "OrvaneCore/Firmware/FirmwareRelease.hpp"

namespace orvane {

// Where the published firmware releases come from.
class FirmwareCatalogPort {
 public:
  virtual ~FirmwareCatalogPort() = default;

  // The published releases, in the catalog's order; possibly none. Fails
  // with OrvaneError (typically `network`); gives up with CancellationError
  // when `stop` is requested.
  virtual std::vector<FirmwareRelease> releases(std::stop_token stop) = 0;
};

}  // namespace orvane
