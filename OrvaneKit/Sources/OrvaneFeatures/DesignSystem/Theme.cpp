/*
 * Decides whether a window background colour is light or dark from the HSL lightness of its three
 * colour bytes.
 */
#include "OrvaneFeatures/DesignSystem/Theme.hpp"

#include <algorithm>

namespace orvane {

Appearance appearanceForWindowColor(std::uint32_t rgb) {
  const unsigned red = (rgb >> 16) & 0xFF;
  const unsigned green = (rgb >> 8) & 0xFF;
  const unsigned blue = rgb & 0xFF;
  // Integer halving truncates: 0x1B1A19 gives (27 + 25) / 2 = 26, which is dark.
  const unsigned lightness = (std::max({red, green, blue}) + std::min({red, green, blue})) / 2;
  return lightness < 128 ? Appearance::dark : Appearance::light;
}

}  // namespace orvane
