/*
 * Moves a preset between memory and a file, turns file-system errors into the program's own error
 * types, and derives the file name the save panel proposes.
 */
#include "OrvaneFeatures/Configuration/Views/PresetDocument.hpp"

#include <cerrno>
#include <cstddef>
#include <system_error>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {
namespace {

// File names longer than this many bytes are refused by the file system.
constexpr std::size_t kNameLimit = 255;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

PresetDocument PresetDocument::read(const std::filesystem::path& file) {
  std::string contents;
  try {
    // The read is capped at kFileLimit bytes. Parsing errors from the return below are outside
    // this try and propagate unchanged.
    contents = readRegularFile(file, kFileLimit);
  } catch (const std::system_error& error) {
    // Only EINVAL becomes CorruptFileError; every other code is reported as a storage error with
    // fileErrorText's reason.
    if (error.code().value() == EINVAL) throw CorruptFileError();
    throw OrvaneError::storage(fileErrorText(error.code().value()));
  }
  return PresetDocument{ProfilePreset::fromFileData(contents)};
}

void PresetDocument::write(const std::filesystem::path& file) const {
  const std::string contents = fileData();
  try {
    // A file to hand on: readable by others like any document the user saves.
    writeFileAtomically(file, contents, {.newFileMode = 0644});
  } catch (const std::system_error& error) {
    throw OrvaneError::storage(fileErrorText(error.code().value()));
  }
}

std::string PresetDocument::proposedFileName() const {
  std::string name;
  const std::string& given = preset.name;
  for (std::size_t index = 0; index < given.size(); ++index) {
    const auto byte = static_cast<unsigned char>(given[index]);
    // Separators and C0 controls are dropped byte by byte. ASCII bytes never occur inside a
    // multi-byte UTF-8 sequence, so this cannot split a character.
    if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F) continue;
    // U+0080-U+009F, the second block of control characters.
    if (byte == 0xC2 && index + 1 < given.size() &&
        static_cast<unsigned char>(given[index + 1]) >= 0x80 &&
        static_cast<unsigned char>(given[index + 1]) <= 0x9F) {
      ++index;
      continue;
    }
    // Dots are dropped only while nothing has been kept yet, so "..a.b" becomes "a.b" and "/.x"
    // becomes "x".
    if (byte == '.' && name.empty()) continue;
    name.push_back(given[index]);
  }
  if (name.empty()) name = "预设";
  const std::string suffix = "." + std::string(ProfilePreset::fileExtension);
  if (name.size() + suffix.size() > kNameLimit) {
    std::size_t cut = kNameLimit - suffix.size();
    while (cut > 0 && isContinuation(static_cast<unsigned char>(name[cut]))) --cut;
    name.resize(cut);
  }
  return name + suffix;
}

}  // namespace orvane
