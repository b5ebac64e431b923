#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {

// The simulated keyboard's configuration space as the processes of one
// simulation share it: a file holding exactly the space's bytes (no header),
// beside a lock file named by appending ".lock", which is never removed.
//
// The file comes from outside the process: it is read only when it is a
// regular file of exactly the expected size, and it is replaced atomically.
// Failures are never reported; the caller works on with its own copy.
class SimulatedKeyboardStateFile {
 public:
  explicit SimulatedKeyboardStateFile(std::filesystem::path path);

  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path lockPath() const;

  // Holds the exclusive cross-process lock for its lifetime. When the lock
  // file cannot be opened (a symbolic link in its place is not followed) the
  // section runs without the lock.
  class Lock {
   public:
    explicit Lock(const SimulatedKeyboardStateFile& file);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool isHeld() const noexcept { return fd_.valid(); }

   private:
    FileDescriptor fd_;
  };

  // The file's bytes when it is a regular file of exactly `size` bytes; else
  // nothing.
  std::optional<std::vector<std::uint8_t>> read(std::size_t size) const;
  // Replaces the file with `bytes` (writeFileAtomically: a temporary file in
  // the same directory, fsync, rename), keeping the mode of the file it
  // replaces. False when that failed; the old file is then unchanged.
  bool write(std::span<const std::uint8_t> bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace orvane
