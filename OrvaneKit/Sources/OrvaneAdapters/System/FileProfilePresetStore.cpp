/*
 * Keeps each preset as its own file in one directory. The constructor sweeps up temporaries that
 * interrupted saves left behind. list parses every file with the preset extension and skips any
 * that fail, then orders the rest newest first. save creates the directory and writes the file
 * atomically, and remove unlinks it. Each operation runs inside a presetIO diagnostics trace.
 */
#include "OrvaneAdapters/System/FileProfilePresetStore.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "OrvaneAdapters/Support/StorageFiles.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

FileProfilePresetStore::FileProfilePresetStore(std::filesystem::path directory,
                                               Diagnostics diagnostics)
    : directory_(std::move(directory)), diagnostics_(std::move(diagnostics)) {
  // Only temporaries whose target ends in ".<preset extension>" are removed, so leftovers of other
  // files in the directory stay.
  removeAbandonedTemporaries(directory_, [](std::string_view target) {
    return target.ends_with("." + std::string(ProfilePreset::fileExtension));
  });
}

std::filesystem::path FileProfilePresetStore::presetFile(const UUID& id) const {
  return directory_ / (id.description() + "." + std::string(ProfilePreset::fileExtension));
}

std::vector<ProfilePreset> FileProfilePresetStore::list() {
  return diagnostics_.trace(
      DiagnosticOperation::presetIO, currentDiagnosticOriginOrBackground(), [&] {
        const std::string extension = "." + std::string(ProfilePreset::fileExtension);
        std::vector<ProfilePreset> presets;
        for (const auto& name : directoryEntryNames(directory_)) {
          // The dot is compared along with the extension, so "a.orvaneprofile.bak" has extension
          // ".bak" and is skipped.
          if (std::filesystem::path(name).extension() != extension) continue;
          try {
            // A non-regular file or one over kFileLimit fails here, and the catches below drop it
            // rather than failing the whole list.
            presets.push_back(
                ProfilePreset::fromFileData(readRegularFile(directory_ / name, kFileLimit)));
          } catch (const std::system_error&) {
            // unreadable: left out
          } catch (const OrvaneError&) {
            // not a preset: left out
          }
        }
        // Stable, so presets with equal createdAt keep the directory-listing order; ">" puts the
        // newest first.
        std::stable_sort(presets.begin(), presets.end(),
                         [](const ProfilePreset& a, const ProfilePreset& b) {
                           return a.createdAt > b.createdAt;
                         });
        return presets;
      });
}

void FileProfilePresetStore::save(const ProfilePreset& preset) {
  diagnostics_.trace(DiagnosticOperation::presetIO, currentDiagnosticOriginOrBackground(), [&] {
    // The presets are the user's own files, in the private data directory.
    try {
      createDirectories(directory_, 0700);
    } catch (const std::system_error& error) {
      // A directory that cannot be created is reported before any write is tried.
      throwStorageError(error.code().value());
    }
    try {
      AtomicWriteOptions options;
      options.newFileMode = 0600;
      writeFileAtomically(presetFile(preset.id), preset.fileData(), options);
    } catch (const std::system_error& error) {
      throwStorageError(error.code().value());
    }
  });
}

void FileProfilePresetStore::remove(const UUID& id) {
  diagnostics_.trace(DiagnosticOperation::presetIO, currentDiagnosticOriginOrBackground(), [&] {
    // ENOENT is ignored, so removing an absent preset succeeds; errno is read straight after
    // unlink, before anything else can change it.
    if (::unlink(presetFile(id).c_str()) != 0 && errno != ENOENT) throwStorageError(errno);
  });
}

}  // namespace orvane
