#pragma once

#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// Where firmware variants are kept. Every operation fails only with
// OrvaneError::storage.
class FirmwareVariantStore {
 public:
  virtual ~FirmwareVariantStore() = default;

  // Every variant that can be read, in no particular order.
  virtual std::vector<FirmwareVariant> variants() = 0;
  // Creates or replaces the variant's file.
  virtual void save(const FirmwareVariant& variant) = 0;
  // Afterwards the variant with that id is gone; a missing one is no error.
  virtual void remove(const UUID& id) = 0;
};

}  // namespace orvane
