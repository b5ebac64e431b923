#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

  // True for the effect whose colours the user sets key by key.
  bool isCustom() const { return englishName == "Custom"; }

  // The catalog's effect lists, in the order in which they are offered.
  static const std::vector<LightingEffect>& rgbEffects();
  static const std::vector<LightingEffect>& singleColorEffects();
  static const std::vector<LightingEffect>& rgbEffectsV2();
  static const std::vector<LightingEffect>& rgbEffectsV2WithoutRainbowRain();
  // Effects that one row each appends to its list.
  static const LightingEffect& rgbStatic();
  static const LightingEffect& lightning();
  static const LightingEffect& flame();
  static const LightingEffect& battle();
  // Every distinct effect of the catalog (first of each English name), for
  // places that offer effects without a particular model.
  static const std::vector<LightingEffect>& allKnown();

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
