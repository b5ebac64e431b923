/*
 * Stores firmware variants one per file in a folder, each file named from the variant's UUID by
 * variantFile, so save and remove for one id address the same path. variants lists the folder on
 * every call and decodes each matching file, save rewrites one file atomically, and remove unlinks
 * it.
 */
#include "OrvaneAdapters/CustomFirmware/FileFirmwareVariantStore.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "OrvaneAdapters/CustomFirmware/CustomFirmwareFiles.hpp"
#include "OrvaneAdapters/Support/StorageFiles.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

FileFirmwareVariantStore::FileFirmwareVariantStore(std::filesystem::path directory,
                                                   Diagnostics diagnostics)
    : directory_(std::move(directory)), diagnostics_(std::move(diagnostics)) {
  // Only temporaries whose target carries the variant extension are removed; other leftovers in
  // the folder stay.
  removeAbandonedTemporaries(directory_, [](std::string_view target) {
    return customfirmware::hasExtension(std::string(target), FirmwareVariant::fileExtension);
  });
}

std::filesystem::path FileFirmwareVariantStore::variantFile(const UUID& id) const {
  return directory_ / (id.description() + "." + std::string(FirmwareVariant::fileExtension));
}

std::vector<FirmwareVariant> FileFirmwareVariantStore::variants() {
  return diagnostics_.trace(
      DiagnosticOperation::customFirmwareIO, currentDiagnosticOriginOrBackground(), [&] {
        std::vector<FirmwareVariant> variants;
        // Listing order, no sort. A listing failure is outside the try below and is not skipped.
        for (const auto& name : directoryEntryNames(directory_)) {
          if (!customfirmware::hasExtension(name, FirmwareVariant::fileExtension)) continue;
          try {
            // A read failure, including one for a file above kVariantFileLimit, lands in the first
            // handler and skips the file.
            variants.push_back(FirmwareVariant::fromDocument(
                readRegularFile(directory_ / name, customfirmware::kVariantFileLimit)));
          } catch (const std::system_error&) {
            // unreadable: skipped
          } catch (const CustomFirmwareError&) {
            // not a variant: skipped, and left in place
          }
        }
        return variants;
      });
}

void FileFirmwareVariantStore::save(const FirmwareVariant& variant) {
  diagnostics_.trace(DiagnosticOperation::customFirmwareIO, currentDiagnosticOriginOrBackground(),
                     [&] {
                       // Encoded before any folder or file is touched, and its exceptions pass
                       // through without the storage mapping below.
                       const std::string document = variant.encodedDocument();
                       try {
                         createDirectories(directory_, kPrivateDirectoryMode);
                         AtomicWriteOptions options;
                         options.newFileMode = kPrivateFileMode;
                         writeFileAtomically(variantFile(variant.id), document, options);
                       } catch (const std::system_error& error) {
                         throwStorageError(error.code().value());
                       }
                     });
}

void FileFirmwareVariantStore::remove(const UUID& id) {
  diagnostics_.trace(DiagnosticOperation::customFirmwareIO, currentDiagnosticOriginOrBackground(),
                     [&] {
                       // errno is read only when unlink failed. ENOENT is ignored, so removing an
                       // id twice succeeds.
                       if (::unlink(variantFile(id).c_str()) != 0 && errno != ENOENT) {
                         throwStorageError(errno);
                       }
                     });
}

}  // namespace orvane
