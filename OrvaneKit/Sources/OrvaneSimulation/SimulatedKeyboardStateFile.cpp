#include "OrvaneSimulation/SimulatedKeyboardStateFile.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

SimulatedKeyboardStateFile::SimulatedKeyboardStateFile(std::filesystem::path path)
    : path_(std::move(path)) {}

std::filesystem::path SimulatedKeyboardStateFile::lockPath() const {
  return std::filesystem::path(path_.native() + ".lock");
}

SimulatedKeyboardStateFile::Lock::Lock(const SimulatedKeyboardStateFile& file) {
  // A link in the lock file's place is not followed: a dangling one would
  // have the open create its target.
  fd_.reset(::open(file.lockPath().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd_) return;
  while (::flock(fd_.get(), LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Locking is not possible on this file system: go on without it.
    fd_.reset();
    return;
  }
}

SimulatedKeyboardStateFile::Lock::~Lock() {
  if (fd_) ::flock(fd_.get(), LOCK_UN);
}

std::optional<std::vector<std::uint8_t>> SimulatedKeyboardStateFile::read(std::size_t size) const {
  std::string bytes;
  try {
    bytes = readRegularFile(path_, size);
  } catch (const std::system_error&) {
    return std::nullopt;  // missing, no regular file, larger, or unreadable
  }
  if (bytes.size() != size) return std::nullopt;
  std::vector<std::uint8_t> space(size);
  std::memcpy(space.data(), bytes.data(), size);
  return space;
}

bool SimulatedKeyboardStateFile::write(std::span<const std::uint8_t> bytes) const {
  try {
    writeFileAtomically(path_, bytes);  // a new file 0600, a replaced one keeps its mode
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace orvane
