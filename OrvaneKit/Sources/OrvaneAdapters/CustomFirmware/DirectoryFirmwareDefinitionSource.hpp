#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareDefinitionSource.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"

namespace orvane {

// Definition documents from folders of the file system: the definitions
// installed with the programs (origin bundled) and the user's own folder
// (origin user). Each call reads the folders afresh.
class DirectoryFirmwareDefinitionSource final : public FirmwareDefinitionSource {
 public:
  struct Directory {
    std::filesystem::path url;
    FirmwareDefinitionDocument::Origin origin;
  };

  DirectoryFirmwareDefinitionSource(std::vector<Directory> directories, Diagnostics diagnostics);

  // The folders in order, each one's "*.orvanefw" files (not in subfolders,
  // hidden ones included) in code-point order of their names. A missing
  // folder gives nothing; a folder that cannot be listed, that takes the
  // files of the call above kDefinitionCountLimit, or whose files take the
  // bytes of the call above kDefinitionTotalLimit, fails the call with
  // OrvaneError::storage, saying which limit and what to do. A file that
  // cannot be read (or is not a regular file, or is above the size limit of
  // one file) gives a document without data.
  std::vector<FirmwareDefinitionDocument> documents() override;

  const std::vector<Directory>& directories() const { return directories_; }

  // Where the definitions installed with the programs are: beside the
  // binaries in a build tree ("<dir>/definitions"), else in the install's
  // data directory ("<dir>/../../share/orvane-ruzezuv/definitions", the
  // binaries living in "<prefix>/lib/orvane-ruzezuv"). The first that exists;
  // the installed location when neither does.
  static std::filesystem::path bundledDefinitionsDirectory(
      const std::filesystem::path& executableDirectory);
  // "<custom-firmware directory>/Definitions", the user's folder.
  static std::filesystem::path userDefinitionsDirectory(
      const std::filesystem::path& customFirmwareDirectory);

 private:
  std::vector<Directory> directories_;
  Diagnostics diagnostics_;
};

}  // namespace orvane
