#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "OrvaneAdapters/Support/ReplaceableFileLock.hpp"
#include "OrvaneCore/Automation/AutomationActivityStore.hpp"

namespace orvane {

struct FileAutomationActivityStoreOptions {
  ReplaceableFileLock::Wait lockWait{};
  // Runs after the new activity is written, just before it replaces the
  // file; for tests that stop a writer there.
  std::function<void()> beforeReplace;
};

// The automation activity that the application and the tool share, kept in
// the activity file ("automation-activity.json" in the data directory) as
// one compact JSON line.
//
// A record reads, counts and rewrites the file under an exclusive flock of the
// file, so that two processes recording at once both have their calls
// counted. The file is replaced atomically (a temporary file renamed over it,
// keeping its mode; created 0600), never rewritten in place: a reader needs
// no lock, and a writer that dies halfway leaves the previous activity whole.
// The lock wait has a limit. Holds nothing but its configuration.
class FileAutomationActivityStore final : public AutomationActivityStore {
 public:
  using Options = FileAutomationActivityStoreOptions;

  // The largest activity file that is read; anything larger reads as empty.
  static constexpr std::size_t kFileLimit = 1 << 20;

  // Touches nothing on disk.
  explicit FileAutomationActivityStore(std::filesystem::path file, Options options = {});

  // The empty activity when the file is missing, not a regular file, too
  // large, or not a valid activity. Never creates anything.
  AutomationActivity load() override;

  // Counts `call`, its date cut down to the whole second, and returns the
  // activity as stored. A missing data directory is created 0700. Throws
  // OrvaneError::storage: "无法打开 <path>：<reason>" (also for a symbolic
  // link at the path, which is never followed), "无法锁定 <path>" (also when
  // the wait limit passes), "无法写入 <path>：<reason>", or the system's
  // reason alone when the data directory cannot be created.
  AutomationActivity record(const AutomationCall& call) override;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  Options options_;
};

}  // namespace orvane
