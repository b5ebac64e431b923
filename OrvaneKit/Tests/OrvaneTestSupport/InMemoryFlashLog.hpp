#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareFlashLog.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane::testing {

// A flash history in memory, newest first, without a limit. Thread-safe;
// appending can be told to fail.
class InMemoryFlashLog final : public FirmwareFlashLog {
 public:
  std::vector<FirmwareFlashRecord> records() override;
  void append(const FirmwareFlashRecord& record) override;

  // Every later append throws `failure` until it is cleared.
  void fail(std::optional<OrvaneError> failure);

 private:
  std::mutex mutex_;
  std::vector<FirmwareFlashRecord> records_;
  std::optional<OrvaneError> failure_;
};

}  // namespace orvane::testing
