#include "OrvaneAdapters/CustomFirmware/DirectoryFirmwareDefinitionSource.hpp"

#include <algorithm>
#include <system_error>

#include "OrvaneAdapters/CustomFirmware/CustomFirmwareFiles.hpp"
#include "OrvaneAdapters/Support/StorageFiles.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

DirectoryFirmwareDefinitionSource::DirectoryFirmwareDefinitionSource(
    std::vector<Directory> directories, Diagnostics diagnostics)
    : directories_(std::move(directories)), diagnostics_(std::move(diagnostics)) {}

std::vector<FirmwareDefinitionDocument> DirectoryFirmwareDefinitionSource::documents() {
  return diagnostics_.trace(
      DiagnosticOperation::customFirmwareIO, currentDiagnosticOriginOrBackground(), [&] {
        std::vector<FirmwareDefinitionDocument> documents;
        for (const auto& directory : directories_) {
          std::vector<std::string> names;
          for (auto& name : directoryEntryNames(directory.url)) {
            if (customfirmware::hasExtension(name, FirmwareDefinition::fileExtension)) {
              names.push_back(std::move(name));
            }
          }
          std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            return text::canonicalCompare(a, b) < 0;
          });
          for (auto& name : names) {
            FirmwareDefinitionDocument document{directory.origin, name, {}};
            try {
              const std::string data =
                  readRegularFile(directory.url / name, customfirmware::kDefinitionFileLimit);
              document.data.assign(data.begin(), data.end());
            } catch (const std::system_error&) {
              // Unreadable: the document stays empty and is refused when parsed.
            }
            documents.push_back(std::move(document));
          }
        }
        return documents;
      });
}

std::filesystem::path DirectoryFirmwareDefinitionSource::bundledDefinitionsDirectory(
    const std::filesystem::path& executableDirectory) {
  const auto besideBinaries = executableDirectory / "definitions";
  const auto installed =
      executableDirectory.parent_path().parent_path() / "share" / "orvane-ruzezuv" / "definitions";
  std::error_code error;
  if (std::filesystem::is_directory(besideBinaries, error)) return besideBinaries;
  return installed;
}

std::filesystem::path DirectoryFirmwareDefinitionSource::userDefinitionsDirectory(
    const std::filesystem::path& customFirmwareDirectory) {
  return customFirmwareDirectory / "Definitions";
}

}  // namespace orvane
