#pragma once

#include <filesystem>
#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareVariantStore.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"

namespace orvane {

// One file per variant, "<UUID>.orvanefirmware", in one folder (the
// custom-firmware directory's "Variants"). Each call works afresh from the
// folder; files are replaced whole and atomically. Building the store removes
// the temporary files that saves of dead processes left there.
class FileFirmwareVariantStore final : public FirmwareVariantStore {
 public:
  FileFirmwareVariantStore(std::filesystem::path directory, Diagnostics diagnostics);

  // Every readable variant file, in listing order; unreadable or invalid
  // files are skipped. A missing folder gives none.
  std::vector<FirmwareVariant> variants() override;
  // Creates the folder when missing and replaces the variant's file.
  void save(const FirmwareVariant& variant) override;
  // Removes the variant's file; a missing one is no error.
  void remove(const UUID& id) override;

  std::filesystem::path variantFile(const UUID& id) const;
  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path directory_;
  Diagnostics diagnostics_;
};

}  // namespace orvane
