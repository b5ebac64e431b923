#include "OrvaneAdapters/CustomFirmware/CustomFirmwareFiles.hpp"

#include <dirent.h>

#include <cerrno>
#include <memory>

#include "OrvaneAdapters/Support/AtomicFile.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane::customfirmware {

void throwStorage(int error) { throw OrvaneError::storage(systemErrorText(error)); }

std::vector<std::string> entryNames(const std::filesystem::path& directory) {
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory.c_str()), ::closedir);
  if (!stream) {
    if (errno == ENOENT) return {};
    throwStorage(errno);
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream.get());
    if (!entry) {
      if (errno != 0) throwStorage(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return names;
}

bool hasExtension(const std::string& name, std::string_view extension) {
  return std::filesystem::path(name).extension() == "." + std::string(extension);
}

}  // namespace orvane::customfirmware
