/*
 * Creates a uniquely named directory with mkdtemp under a base, the system temporary directory by
 * default. On destruction it restores owner rights below that directory, then removes it with
 * everything in it.
 */
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace orvane::testing {

namespace {

// Gives the owner every right on each directory below `directory`, so that
// nothing a test locked stops the removal.
void unlock(const std::filesystem::path& directory) {
  std::error_code error;
  // The directory's own rights come first, so that it can be listed.
  std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  // Errors end the walk quietly, and symlinked directories are not followed, so no rights outside
  // the tree change.
  for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_directory(error) && !entry->is_symlink(error)) unlock(entry->path());
  }
}

}  // namespace

TemporaryDirectory::TemporaryDirectory()
    : TemporaryDirectory(std::filesystem::temp_directory_path()) {}

TemporaryDirectory::TemporaryDirectory(const std::filesystem::path& base) {
  std::string pattern = (base / "orvane-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern then holds the path it created.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed in " + base.string());
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  unlock(path_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace orvane::testing
