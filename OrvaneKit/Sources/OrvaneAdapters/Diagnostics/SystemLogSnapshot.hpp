#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrvaneAdapters/Diagnostics/SafeSystemLog.hpp"

namespace orvane {

// What an export reads back of the process's own log.
struct SystemLogSnapshot {
  std::vector<SafeSystemLog> records;  // in the order they were logged
  // "available", "busy", "cancelled", "timed_out", "unavailable", or the
  // exporter's own "not_requested".
  std::string status;
  std::int64_t omitted = 0;  // candidate lines that were not record lines of this run and cutoff
  bool truncated = false;    // the read stopped at one of its limits

  static SystemLogSnapshot withStatus(std::string status) {
    return SystemLogSnapshot{{}, std::move(status), 0, false};
  }

  friend bool operator==(const SystemLogSnapshot&, const SystemLogSnapshot&) = default;
};

}  // namespace orvane
