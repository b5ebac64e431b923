/*
 * Derives what the colour chooser shows: the palette swatches, which swatch is ringed, the summary
 * text, identifiers built from a caller's prefix, and a picked colour's components turned into an
 * LED colour.
 */
#include "OrvaneFeatures/DesignSystem/ColorChooserModel.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvane::ColorChooserModel {

const std::vector<LEDColor>& swatches() {
  // The lambda runs once, on first call, to fill the function-local static. A text that fromHex
  // rejects is left out rather than failing, so the palette can hold fewer than ten entries.
  static const std::vector<LEDColor> palette = [] {
    static constexpr std::array<std::string_view, 10> kTexts{"FF0000", "FF7200", "FFF005", "00D70F",
                                                             "0099FF", "3153FF", "5E01D2", "EE00F1",
                                                             "FF008A", "FFFFFF"};
    std::vector<LEDColor> colors;
    for (const auto text : kTexts) {
      if (const auto color = LEDColor::fromHex(text)) colors.push_back(*color);
    }
    return colors;
  }();
  return palette;
}

bool isSwatchSelected(const LEDColor& swatch, const LEDColor& color, bool randomColor) {
  return !randomColor && swatch == color;
}

std::string summary(const LEDColor& color, bool randomColor) {
  return randomColor ? std::string(randomTitle) : "固定颜色 " + color.description();
}

std::string randomIdentifier(std::string_view prefix) { return std::string(prefix) + ".random"; }

std::string swatchIdentifier(std::string_view prefix, const LEDColor& swatch) {
  // Drops the first character of the colour's text form, the "#", leaving the hex digits after
  // ".swatch.".
  return std::string(prefix) + ".swatch." + swatch.description().substr(1);
}

std::string pickerIdentifier(std::string_view prefix) { return std::string(prefix) + ".picker"; }

std::string summaryIdentifier(std::string_view prefix) { return std::string(prefix) + ".summary"; }

namespace {

// Example: 0.5 gives 127.5, rounded to 128; -0.2 gives 0; 1.3 clamps to 1 and gives 255.
std::uint8_t byte(double component) {
  if (component <= 0) return 0;
  // std::round rounds halves away from zero.
  return static_cast<std::uint8_t>(std::round(std::min(component, 1.0) * 255.0));
}

}  // namespace

std::optional<LEDColor> ledColor(double red, double green, double blue) {
  // NaN is refused here because it passes neither the zero test nor the clamp in byte.
  if (std::isnan(red) || std::isnan(green) || std::isnan(blue)) return std::nullopt;
  return LEDColor{byte(red), byte(green), byte(blue)};
}

}  // namespace orvane::ColorChooserModel
