#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "OrvaneCore/CustomFirmware/DefinitionIssue.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// Text scalar of a definition file: hexadecimal with an optional "0x"/"0X"
// and sign, spaces and tabs trimmed around it (line breaks are not).
// Anything else, or a value beyond 64 signed bits, is absent.
std::optional<std::int64_t> parseHexInteger(std::string_view text);

// Byte text of a definition file: pairs of hexadecimal digits, white space
// (line breaks included) anywhere between them, no prefix. Blank text gives
// no bytes; an odd digit count or any other character is absent.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text);

// A definition file as decoded, before validation: the shape of the JSON and
// nothing more. Only the definition code sees it.
struct DefinitionFile {
  static constexpr std::int64_t supportedSchema = 1;
  static constexpr std::int64_t kMinimumImageSize = 49;
  static constexpr std::int64_t kMaximumImageSize = 0x200000;
  // The edit bytes that one definition may expand to. Palettes shared by
  // many slots multiply, so a small file could otherwise ask for gigabytes.
  static constexpr std::int64_t kMaximumEditBytes = std::int64_t{1} << 24;

  // A value written as a JSON integer (used as it is) or as a string (read
  // as hexadecimal).
  using Scalar = std::variant<std::int64_t, std::string>;

  struct Firmware {
    Scalar vendorID;
    Scalar productID;
    Scalar versionCode;
    std::string catalogName;
    std::int64_t size = 0;
    Scalar crc32;
  };
  struct PaletteItem {
    std::string id;
    std::string name;
    std::string bytes;
  };
  struct Palette {
    std::string id;
    std::vector<PaletteItem> items;
  };
  struct Group {
    std::string id;
    std::string name;
    std::optional<std::string> detail;
  };
  struct Edit {
    Scalar offset;
    std::string original;
    std::string replacement;
  };
  struct Value {
    std::string id;
    std::string name;
    std::vector<Edit> edits;
  };
  struct Slot {
    Scalar offset;
    std::string original;
    std::string palette;
  };
  struct Option {
    std::string id;
    std::string group;
    std::string name;
    std::optional<std::string> detail;
    std::optional<std::string> stability;
    std::optional<std::vector<Value>> values;
    std::optional<Slot> slot;
  };

  std::int64_t schema = 0;
  std::string id;
  std::string name;
  std::optional<std::string> notes;
  Firmware firmware;
  std::optional<std::vector<Palette>> palettes;
  std::vector<Group> groups;
  std::vector<Option> options;

  // Decodes the JSON shape. Throws JsonDecodingError naming the member.
  static DefinitionFile decode(std::span<const std::uint8_t> data);

  // Decodes, checks the schema, validates. Throws
  // CustomFirmwareError::invalidDefinition(source, issues) with every issue
  // found, in the order of the checks.
  static FirmwareDefinition parse(std::span<const std::uint8_t> data, std::string_view source);

  // Checks everything beyond the shape and builds the definition in one
  // pass, appending every problem to `issues`. Absent when the firmware
  // section is invalid; a definition returned is usable only when `issues`
  // stayed empty.
  std::optional<FirmwareDefinition> validate(std::vector<DefinitionIssue>& issues) const;
};

}  // namespace orvane
