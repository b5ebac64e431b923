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

// How long a temporary file of a writer of the same file stays untouched
// before a later writer takes it for abandoned: far longer than a live writer
// leaves it alone between writing and renaming it.
inline constexpr std::chrono::seconds kAbandonedTemporaryAge{60};

// Replaces `file` with `bytes`: a temporary file beside it (".<name>.XXXXXX"),
// written in full, synced and renamed over the file, then the directory
// synced. A reader sees either the old file or the whole new one; on failure
// the old file is untouched and the temporary file removed. The directory
// must exist. A symbolic link at `file` is replaced by the new file, never
// written through.
//
// A writer killed between writing its temporary file and the rename leaves
// that file behind; each write first removes the regular files of this
// naming (".<name>." and six letters or digits) that have not changed for
// kAbandonedTemporaryAge.
//
// Throws std::filesystem::filesystem_error (a std::system_error) with the
// errno of the failed call.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const AtomicWriteOptions& options = {});
void writeFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                         const AtomicWriteOptions& options = {});

}  // namespace orvane
