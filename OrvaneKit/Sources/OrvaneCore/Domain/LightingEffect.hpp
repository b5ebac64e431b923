#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

// One lighting effect as a keyboard model offers it. The code is what byte 1
// of a profile block stores (low six bits); the same code can mean different
// effects on different models, so a code means something only with its model.
struct LightingEffect {
  std::uint8_t rawValue = 0;
  std::string name;         // Chinese
  std::string englishName;  // English

  // Lists and selections identify an effect by its code alone.
  std::uint8_t id() const { return rawValue; }

  friend bool operator==(const LightingEffect&, const LightingEffect&) = default;
};

}  // namespace orvane

template <>
struct std::hash<orvane::LightingEffect> {
  std::size_t operator()(const orvane::LightingEffect& value) const noexcept {
    std::size_t seed = std::hash<std::uint8_t>{}(value.rawValue);
    for (const std::string* text : {&value.name, &value.englishName}) {
      seed ^= std::hash<std::string>{}(*text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
  }
};
