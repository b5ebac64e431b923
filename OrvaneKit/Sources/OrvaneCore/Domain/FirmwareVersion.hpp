#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The 16-bit firmware version code of a keyboard or of a catalog release
// (0x0117 is version 0.1.1.7). Ordered numerically by code.
struct FirmwareVersion {
  std::uint16_t code = 0;

  // Reads a catalog release's version code ("0117"): blanks and tabs around it
  // are trimmed (line breaks are not), then an optional "+" or "-" and one or
  // more hexadecimal digits up to 0xFFFF. "-0" is 0; other negatives, empty
  // text and any other character give nothing.
  static std::optional<FirmwareVersion> fromHexCode(std::string_view text);

  // The four upper-case hexadecimal digits joined with ".": "0.1.1.7".
  std::string description() const;

  friend constexpr bool operator==(const FirmwareVersion&, const FirmwareVersion&) = default;
  friend constexpr auto operator<=>(const FirmwareVersion&, const FirmwareVersion&) = default;
};

}  // namespace orvane

template <>
struct std::hash<orvane::FirmwareVersion> {
  std::size_t operator()(const orvane::FirmwareVersion& value) const noexcept {
    return std::hash<std::uint16_t>{}(value.code);
  }
};
