#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

struct KeyboardModel;
struct KeyboardSummary;

// A named, saved set of profile settings, loadable into any profile of the
// model it was saved from (or of any model when it names none). Its JSON is the
// preset file format.
struct ProfilePreset {
  UUID id;
  std::string name;
  // Whole seconds: the file keeps no more, so a preset read back from its file
  // equals the one written.
  std::chrono::sys_seconds createdAt;
  std::optional<std::uint16_t> productID;
  ProfileSettings settings;

  static constexpr std::string_view fileExtension = "orvaneprofile";
  // The longest name a preset file gives a preset: as many characters as the
  // tool and the MCP server accept for a preset name, in at most 32 bytes
  // each (room for an emoji family with skin tones). A library row shows
  // that much; a name of megabytes froze the window that lists it.
  static constexpr std::size_t nameCharacterLimit = 256;
  static constexpr std::size_t nameByteLimit = nameCharacterLimit * 32;

  ProfilePreset() = default;
  ProfilePreset(UUID id, std::string name, std::chrono::system_clock::time_point createdAt,
                std::optional<std::uint16_t> productID, ProfileSettings settings);

  // The preset file's content: pretty JSON, sorted keys, "/" escaped.
  std::string fileData() const;
  // Reads a preset file; any failure is OrvaneError::presetFormat("无法解析预设文件").
  // A longer name is cut to its first nameCharacterLimit characters (and
  // nameByteLimit bytes), on a character boundary.
  static ProfilePreset fromFileData(std::string_view data);

  // True without a product ID, or when it equals the keyboard's product ID.
  bool isCompatible(const KeyboardSummary& keyboard) const;
  // The patch that loads the preset into a profile of `model`.
  ProfilePatch patch(const KeyboardModel& model) const;

  // Names compare as Unicode text: canonically equivalent names are equal.
  friend bool operator==(const ProfilePreset& a, const ProfilePreset& b);
};

void to_json(Json& json, const ProfilePreset& value);
void from_json(const Json& json, ProfilePreset& value);

}  // namespace orvane
