/*
 * Reads firmware definition documents from a list of folders, in folder order, keeping the names
 * with the definition extension and sorting them within each folder. One byte budget and one
 * document count run across all folders of a call, so the limits hold for the call as a whole, not
 * per folder. A file that cannot be read becomes a document without data, while going over either
 * shared limit fails the whole call. The static helpers only compute folder paths and read
 * nothing.
 */
#include "OrvaneAdapters/CustomFirmware/DirectoryFirmwareDefinitionSource.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "OrvaneAdapters/CustomFirmware/CustomFirmwareFiles.hpp"
#include "OrvaneAdapters/Support/StorageFiles.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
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
        // Shared by every folder of this call. Each read is capped at what remains, so the
        // subtraction below never goes below zero.
        std::size_t budget = customfirmware::kDefinitionTotalLimit;
        for (const auto& directory : directories_) {
          std::vector<std::string> names;
          for (auto& name : directoryEntryNames(directory.url)) {
            if (customfirmware::hasExtension(name, FirmwareDefinition::fileExtension)) {
              names.push_back(std::move(name));
            }
          }
          // Counts the documents of earlier folders too, before any file of this folder is read:
          // with 200 kept already, a folder of 60 more gives 260 and fails the call.
          if (documents.size() + names.size() > customfirmware::kDefinitionCountLimit) {
            // Each file would be one line of the lab: a folder of thousands
            // is refused whole, with a reason the user can act on.
            throw OrvaneError::storage(directory.url.string() + " 中的固件定义文件超过 " +
                                       std::to_string(customfirmware::kDefinitionCountLimit) +
                                       " 个，请移走用不到的文件");
          }
          // Stable, so names that canonicalCompare ranks equal keep their listing order.
          std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            return unicode::canonicalCompare(a, b) < 0;
          });
          for (auto& name : names) {
            // Data starts empty, so a failed read below leaves a document with no bytes rather
            // than dropping the file.
            FirmwareDefinitionDocument document{directory.origin, name, {}};
            const auto file = directory.url / name;
            try {
              // With 2 MiB of budget left, a 3 MiB file is read with a 2 MiB cap and fails with
              // EFBIG, which the handler below turns into the total-limit error.
              const std::string data =
                  readRegularFile(file, std::min(customfirmware::kDefinitionFileLimit, budget));
              budget -= data.size();
              document.data.assign(data.begin(), data.end());
            } catch (const std::system_error& error) {
              // A file that a single file's limit admits but the rest of the
              // budget does not: the folders hold too much, said the way a
              // folder of too many files is.
              std::error_code sizeError;
              // The size is looked up only to tell the two EFBIG causes apart. With the budget
              // untouched, a 9 MiB file is over the 8 MiB single-file cap, fails this test, and
              // just yields an empty document.
              const auto size = std::filesystem::file_size(file, sizeError);
              if (error.code().value() == EFBIG && !sizeError &&
                  size <= customfirmware::kDefinitionFileLimit) {
                throw OrvaneError::storage(
                    directory.url.string() + " 中的固件定义文件合计超过 " +
                    std::to_string(customfirmware::kDefinitionTotalLimit >> 20) +
                    " MiB，请移走用不到的文件");
              }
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
  // Two levels up from the executable's folder: "/usr/lib/<name>" leads to "/usr/share/...".
  const auto installed =
      executableDirectory.parent_path().parent_path() / "share" / "orvane-ruzezuv" / "definitions";
  std::error_code error;
  // The error_code overload does not throw; an error counts as no directory and gives the
  // installed path.
  if (std::filesystem::is_directory(besideBinaries, error)) return besideBinaries;
  return installed;
}

std::filesystem::path DirectoryFirmwareDefinitionSource::userDefinitionsDirectory(
    const std::filesystem::path& customFirmwareDirectory) {
  return customFirmwareDirectory / "Definitions";
}

}  // namespace orvane
