/*
 * Matches file names against an extension by comparing std::filesystem's extension, which includes
 * its dot, with "." plus the given text.
 */
#include "OrvaneAdapters/CustomFirmware/CustomFirmwareFiles.hpp"

#include <dirent.h>

#include <cerrno>
#include <memory>

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane::customfirmware {

bool hasExtension(const std::string& name, std::string_view extension) {
  return std::filesystem::path(name).extension() == "." + std::string(extension);
}

}  // namespace orvane::customfirmware
