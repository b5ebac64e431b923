/*
 * Picks a symbol name for an effect by a linear search of a fixed table keyed by English effect
 * name; the match is exact, so a different case or spacing falls to the default.
 */
#include "OrvaneFeatures/DesignSystem/EffectOption.hpp"

#include <array>
#include <utility>

namespace orvane {

std::string EffectOption::symbolFor(std::string_view englishName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kSymbols{{
      {"Wave", "water.waves"},
      {"Spectrum", "rainbow"},
      {"Breathing", "wind"},
      {"Rolling", "arrow.trianglehead.2.clockwise"},
      {"Curve", "point.topleft.down.to.point.bottomright.curvepath"},
      {"Scan", "arrow.left.and.right"},
      {"Radiation", "dot.radiowaves.left.and.right"},
      {"Ripples", "circle.dotted.circle"},
      {"Single Key", "hand.tap"},
      {"Static", "lightbulb"},
      {"Custom", "paintpalette"},
  }};
  for (const auto& [name, symbol] : kSymbols) {
    if (name == englishName) return std::string(symbol);
  }
  // The fallback for any name not in the table, the empty name included.
  return "sparkles";
}

}  // namespace orvane
