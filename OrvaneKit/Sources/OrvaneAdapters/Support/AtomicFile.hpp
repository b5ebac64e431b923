#pragma once

// File primitives shared by the adapters that keep state in files: whole-file
// replacement that a reader never sees half done, bounded reads of files that
// someone else may have put in place, and private directory creation.
//
// Every failure is a std::system_error carrying the errno of the failed call
// (generic category), so that callers can word it as their own error.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// Owns a file descriptor; closes it on every way out of a scope, ignoring
// an error of the close.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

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
  std::function<void()> beforeReplace;
};

// Replaces `file` with `bytes`: a temporary file beside it (".<name>.XXXXXX"),
// written in full, synced and renamed over the file, then the directory
// synced. A reader sees either the old file or the whole new one; on failure
// the old file is untouched and the temporary file removed. The directory
// must exist. A symbolic link at `file` is replaced by the new file.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const AtomicWriteOptions& options = {});
void writeFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                         const AtomicWriteOptions& options = {});

// Reads a whole file that is regular and holds at most `maxBytes` bytes.
// Opening never blocks (a FIFO is refused, not waited on) and follows
// symbolic links. Errors: the errno of open or read (ENOENT when missing),
// EINVAL for anything that is not a regular file, EFBIG when larger than
// `maxBytes`.
std::string readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);
// The same for an open descriptor, read from offset 0 whatever its position.
std::string readRegularFile(int fd, std::size_t maxBytes);

// Creates `directory` and every missing parent, each new one with `mode`
// (narrowed by the umask); existing directories are left as they are.
// ENOTDIR when a component exists and is not a directory.
void createDirectories(const std::filesystem::path& directory, mode_t mode);

// The system's text for an errno value ("No such file or directory").
std::string systemErrorText(int error);

// Throws OrvaneError::storage with the system's text for `error`.
[[noreturn]] void throwStorageError(int error);

// The names of the folder's entries, hidden ones included, in the order the
// system lists them. An empty list when the folder does not exist; any other
// failure throws OrvaneError::storage.
std::vector<std::string> directoryEntryNames(const std::filesystem::path& directory);

}  // namespace orvane
