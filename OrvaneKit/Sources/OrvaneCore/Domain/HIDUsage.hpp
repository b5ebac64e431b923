#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// A HID usage page and usage pair: interface and collection usages, key caps
// and key events all name their usage with it.
struct HIDUsage {
  std::uint16_t page = 0;
  std::uint16_t usage = 0;

  static constexpr std::uint16_t kKeyboardPage = 0x07;
  static constexpr std::uint16_t kConsumerPage = 0x0C;

  static constexpr HIDUsage keyboard(std::uint16_t usage) { return {kKeyboardPage, usage}; }
  static constexpr HIDUsage consumer(std::uint16_t usage) { return {kConsumerPage, usage}; }

  // "0x%04X/0x%02X": 0x0007/0x04, 0x000C/0x223.
  std::string description() const;

  friend constexpr bool operator==(const HIDUsage&, const HIDUsage&) = default;
};

void to_json(Json& json, const HIDUsage& value);
void from_json(const Json& json, HIDUsage& value);

}  // namespace orvane

template <>
struct std::hash<orvane::HIDUsage> {
  std::size_t operator()(const orvane::HIDUsage& value) const noexcept {
    return (static_cast<std::size_t>(value.page) << 16) ^ value.usage;
  }
};
