#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace orvane {

struct AtomicWriteOptions {
  // The mode of a file that did not exist before (not narrowed by the umask).
  mode_t newFileMode = 0600;
  // A replaced file keeps its permission bits; off, the file always gets
  // newFileMode.
  bool keepExistingMode = true;
  // Syncs the content and the directory, so that the new file survives a
  // power loss. Off for files whose only purpose is to be noticed now.
  bool durable = true;
  // Runs after the new content is complete and synced, just before it
  // replaces the file. A seam for tests that stop a writer at that point.
  std::function<void()> beforeReplace = nullptr;
};

// On a file system that refuses locks, how long a temporary file stays
// untouched before it is taken for abandoned: far longer than a live writer
// leaves it alone between writing and renaming it.
inline constexpr std::chrono::seconds kAbandonedTemporaryAge{60};

// Replaces `file` with `bytes`: a temporary file beside it (".<name>.XXXXXX"),
// written in full, synced and renamed over the file, then the directory
// synced. A reader sees either the old file or the whole new one; on failure
// the old file is untouched and the temporary file removed. The directory
// must exist. A symbolic link at `file` is replaced by the new file, never
// written through.
//
// The writer holds an exclusive flock on its temporary file from its
// creation until after the rename, so that a process that dies in between
// (killed, or the machine off) leaves a temporary file that no one holds:
// each write first removes such leftovers of the same file
// (removeAbandonedTemporaries).
//
// Throws std::filesystem::filesystem_error (a std::system_error) with the
// errno of the failed call.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const AtomicWriteOptions& options = {});
void writeFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                         const AtomicWriteOptions& options = {});

// Removes the temporary files that writers of `directory`'s files left behind
// when they died before their rename: the regular files named "." + target +
// "." + six letters or digits, whose target `isTarget` accepts, and that no
// live writer holds (on a file system without locks: that have not changed
// for kAbandonedTemporaryAge). A writer at work in another process keeps its
// file. Best effort: what cannot be examined or removed stays; a missing
// directory has nothing to remove.
void removeAbandonedTemporaries(const std::filesystem::path& directory,
                                const std::function<bool(std::string_view target)>& isTarget);

}  // namespace orvane
