/*
 * Sends each log line either to journald or, as one formatted line, to a fall-back stream; the
 * constructor fixes the choice once, by checking whether the journal path is a socket. The level
 * maps to a syslog priority, which becomes the journal's PRIORITY field. The identifier and
 * category travel as separate journal fields.
 */
#include "OrvaneAdapters/Diagnostics/JournaldSystemLog.hpp"

#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

#include <climits>

namespace orvane {

namespace {

// stat follows symbolic links, so a link to the socket counts; a missing path, or any other kind
// of file, gives false and selects the fall-back stream.
bool isSocket(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The "%.*s" precision is an int, so a size above INT_MAX is clamped and only the first INT_MAX
// bytes are printed.
int printable(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

JournaldSystemLog::JournaldSystemLog(std::string identifier,
                                     const std::filesystem::path& journalSocket,
                                     std::FILE* fallback)
    : identifier_(std::move(identifier)),
      usesJournal_(isSocket(journalSocket)),
      fallback_(fallback) {}

int JournaldSystemLog::priority(SystemLogLevel level) noexcept {
  switch (level) {
    case SystemLogLevel::error:
      return LOG_ERR;
    case SystemLogLevel::standard:
      return LOG_NOTICE;
    case SystemLogLevel::debug:
      return LOG_DEBUG;
  }
  // Reached only for a value outside the three enumerators, such as an integer cast to
  // SystemLogLevel.
  return LOG_DEBUG;
}

void JournaldSystemLog::write(std::string_view category, SystemLogLevel level,
                              std::string_view message) noexcept {
  if (usesJournal_) {
    // Fire and forget: a line the journal refuses is not reported anywhere.
    sd_journal_send("MESSAGE=%.*s", printable(message.size()), message.data(), "PRIORITY=%d",
                    priority(level), "SYSLOG_IDENTIFIER=%s", identifier_.c_str(),
                    "ORVANE_CATEGORY=%.*s", printable(category.size()), category.data(), nullptr);
    return;
  }
  // With a null fall-back stream and no journal, every line is dropped silently.
  if (!fallback_) return;
  // The fprintf line below uses "%.*s", which also stops at an embedded NUL byte, so text after
  // one is not printed.
  auto levelText = toString(level);
  // One call per line, so that lines of several threads do not interleave.
  std::fprintf(fallback_, "%s[%.*s] %.*s: %.*s\n", identifier_.c_str(), printable(category.size()),
               category.data(), printable(levelText.size()), levelText.data(),
               printable(message.size()), message.data());
}

}  // namespace orvane
