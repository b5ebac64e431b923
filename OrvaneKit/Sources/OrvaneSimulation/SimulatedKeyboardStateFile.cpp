#include "OrvaneSimulation/SimulatedKeyboardStateFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace orvane {

namespace {

// Closes a descriptor on every path out of a scope.
struct FileDescriptor {
  int fd = -1;
  explicit FileDescriptor(int value) : fd(value) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
};

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

SimulatedKeyboardStateFile::SimulatedKeyboardStateFile(std::filesystem::path path)
    : path_(std::move(path)) {}

std::filesystem::path SimulatedKeyboardStateFile::lockPath() const {
  return std::filesystem::path(path_.native() + ".lock");
}

SimulatedKeyboardStateFile::Lock::Lock(const SimulatedKeyboardStateFile& file) {
  fd_ = ::open(file.lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Locking is not possible on this file system: go on without it.
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

SimulatedKeyboardStateFile::Lock::~Lock() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

std::optional<std::vector<std::uint8_t>> SimulatedKeyboardStateFile::read(std::size_t size) const {
  FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) != size) return std::nullopt;
  // One byte more than expected is asked for, so that a file that grew since
  // fstat is recognised as the wrong size.
  std::vector<std::uint8_t> bytes(size + 1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done != size) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

bool SimulatedKeyboardStateFile::write(std::span<const std::uint8_t> bytes) const {
  std::string temporary = path_.native() + ".XXXXXX";
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.fd < 0) return false;
  bool ok = true;
  // Keep the mode of the file being replaced; a new file gets 0600.
  struct stat existing {};
  const mode_t mode = ::stat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                          ? (existing.st_mode & 07777)
                          : 0600;
  ok = ::fchmod(file.fd, mode) == 0 && writeAll(file.fd, bytes) && ::fsync(file.fd) == 0;
  if (ok) ok = ::rename(temporary.c_str(), path_.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace orvane
