#pragma once

#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareFlashRecord.hpp"

namespace orvane {

// The history of custom images installed on keyboards. Every operation fails
// only with OrvaneError::storage.
class FirmwareFlashLog {
 public:
  virtual ~FirmwareFlashLog() = default;

  // The whole history, newest first.
  virtual std::vector<FirmwareFlashRecord> records() = 0;
  // Adds one record, keeping the history's limit.
  virtual void append(const FirmwareFlashRecord& record) = 0;
};

}  // namespace orvane
