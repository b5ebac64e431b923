#pragma once

#include <utility>

namespace orvane {

// The one owner of a file descriptor: closes it when destroyed or replaced,
// so that no path out of a scope leaks one. Move-only; moving hands the
// descriptor over. Closing keeps errno, so that an owner going out of scope
// never hides why the call before it failed.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return valid(); }

  // Gives the descriptor up without closing it.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the held descriptor (if any) and takes `fd`.
  void reset(int fd = -1) noexcept;
  // Closes the held descriptor now and says how that went: 0, or the errno
  // of close (a write-back error of the file system, say). Either way the
  // descriptor is gone; Linux releases it even when close fails, so it is
  // never closed twice, and an interrupted close counts as done.
  int close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace orvane
