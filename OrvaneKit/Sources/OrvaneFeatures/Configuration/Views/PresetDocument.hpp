#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

// The preset file the configuration screen's export panel writes: one preset
// as the pretty, key-sorted JSON of the preset file format. The file panels
// and this document are the screen's platform side, which is why the file
// access lives here and not in the Qt-free feature: the feature only hears
// where the file went (or why it did not).
struct PresetDocument {
  ProfilePreset preset;

  // The largest file read back as a preset.
  static constexpr std::size_t kFileLimit = std::size_t{4} << 20;

  // Reads a preset file (or a plain JSON file holding a preset). Something
  // that is not a regular file at all gives CorruptFileError; contents that
  // are not a preset give OrvaneError::presetFormat("无法解析预设文件");
  // a file that cannot be read, OrvaneError::storage with the reason.
  static PresetDocument read(const std::filesystem::path& file);

  // The file's contents.
  std::string fileData() const { return preset.fileData(); }
  // Replaces `file` with the preset through a temporary file and a rename,
  // so that a failed export never leaves half a file. OrvaneError::storage
  // with the reason on failure.
  void write(const std::filesystem::path& file) const;

  // The file name the save panel proposes: the preset's name without path
  // separators, control characters and leading dots (so that the name
  // neither leaves the chosen folder nor hides the file), "预设" when
  // nothing is left, and the preset file extension.
  std::string proposedFileName() const;
};

// The file handed over is not a file whose contents can be read (a
// directory, a device): the platform's "corrupt file" read error.
class CorruptFileError : public std::exception, public UserFacingError {
 public:
  const char* what() const noexcept override { return "corrupt file"; }
  std::string message() const override { return "无法打开文件，因为它的格式不正确。"; }
};

}  // namespace orvane
