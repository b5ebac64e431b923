#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareFlashLog.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"

namespace orvane {

// The flash history in one JSON file ("flash-history.json" in the
// custom-firmware directory): an array of records, newest first, at most
// `limit` of them. Calls on one log run one at a time, so an append's
// read-modify-write is never interleaved with another call of the same log;
// nothing guards the file against other logs or processes. Building the log
// removes the temporary file that an append of a dead process left beside the
// file, which only the next append would otherwise remove.
class FileFirmwareFlashLog final : public FirmwareFlashLog {
 public:
  static constexpr std::int64_t kDefaultLimit = 200;

  // A negative limit counts as 0.
  FileFirmwareFlashLog(std::filesystem::path file, std::int64_t limit, Diagnostics diagnostics);

  // The history, newest first (stable for equal dates). A missing file, or
  // one that is not a history (or is above the size limit), reads as empty;
  // any other read failure throws OrvaneError::storage.
  std::vector<FirmwareFlashRecord> records() override;
  // Puts the record before every record of its date or older, keeps the
  // newest `limit` and replaces the file atomically; on failure the file
  // keeps its former content.
  void append(const FirmwareFlashRecord& record) override;

  const std::filesystem::path& file() const { return file_; }
  std::int64_t limit() const { return limit_; }

 private:
  std::vector<FirmwareFlashRecord> readHistory() const;

  std::filesystem::path file_;
  std::int64_t limit_;
  Diagnostics diagnostics_;
  std::mutex mutex_;
};

}  // namespace orvane
