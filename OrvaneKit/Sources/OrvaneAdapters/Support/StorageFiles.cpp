/*
 * Turns an errno into the storage or automation-setup error, worded with the system's text. Lists
 * a folder's entry names through opendir and readdir, leaving out the "." and ".." entries.
 */
#include "OrvaneAdapters/Support/StorageFiles.hpp"

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"

namespace orvane {

void throwStorageError(int error) { throw OrvaneError::storage(fileErrorText(error)); }

void throwAutomationSetupIoError(int error) {
  throw AutomationSetupError::io(fileErrorText(error));
}

std::vector<std::string> directoryEntryNames(const std::filesystem::path& directory) {
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory.c_str()), ::closedir);
  if (!stream) {
    if (errno == ENOENT) return {};
    throwStorageError(errno);
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end of the folder and on failure; only errno, cleared
    // before each call, tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(stream.get());
    if (!entry) {
      if (errno != 0) throwStorageError(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return names;
}

}  // namespace orvane
