#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "OrvaneAdapters/Diagnostics/SystemLog.hpp"

namespace orvane {

// The unified system log of the design on Linux: every line goes to journald
// with sd_journal_send, with SYSLOG_IDENTIFIER the application's identifier,
// ORVANE_CATEGORY the category and PRIORITY by level (error 3, standard 5,
// debug 7). When no journal runs (its socket is absent at construction) the
// lines go to the fall-back stream instead, one whole line per write, as
// "identifier[category] level: message".
class JournaldSystemLog final : public SystemLog {
 public:
  static constexpr const char* kJournalSocket = "/run/systemd/journal/socket";

  explicit JournaldSystemLog(std::string identifier = std::string(kDiagnosticLogIdentifier),
                             const std::filesystem::path& journalSocket = kJournalSocket,
                             std::FILE* fallback = stderr);

  void write(std::string_view category, SystemLogLevel level,
             std::string_view message) noexcept override;

  // Whether the lines go to journald (else to the fall-back stream).
  bool usesJournal() const noexcept { return usesJournal_; }

  // The syslog priority of a level.
  static int priority(SystemLogLevel level) noexcept;

 private:
  const std::string identifier_;
  const bool usesJournal_;
  std::FILE* const fallback_;
};

}  // namespace orvane
