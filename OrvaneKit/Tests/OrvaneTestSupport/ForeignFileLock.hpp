#pragma once

#include <filesystem>

#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane::testing {

// A file locked the way another process locks it: an open file of its own
// holding an exclusive flock, which no other open of the file in this
// process shares, until released. Created when missing. Throws
// std::system_error when the file cannot be opened or is locked already.
class ForeignFileLock {
 public:
  explicit ForeignFileLock(const std::filesystem::path& file);

  void release() noexcept { held_.reset(); }

 private:
  FileDescriptor held_;
};

}  // namespace orvane::testing
