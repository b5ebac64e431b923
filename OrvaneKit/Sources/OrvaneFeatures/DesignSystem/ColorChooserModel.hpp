#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Domain/LEDColor.hpp"

namespace orvane::ColorChooserModel {

// The ten palette colours, in the order they are offered; built once.
const std::vector<LEDColor>& swatches();

// A palette colour shows its ring only while random colours are off and it
// equals the fixed colour.
bool isSwatchSelected(const LEDColor& swatch, const LEDColor& color, bool randomColor);

// "随机颜色", or "固定颜色 " and the colour's text form.
std::string summary(const LEDColor& color, bool randomColor);

std::string randomIdentifier(std::string_view prefix);
// "<prefix>.swatch.RRGGBB" (upper-case digits, no "#").
std::string swatchIdentifier(std::string_view prefix, const LEDColor& swatch);
std::string pickerIdentifier(std::string_view prefix);
std::string summaryIdentifier(std::string_view prefix);

// A picked colour's sRGB components (nominally 0-1, wider for wide-gamut
// picks) as an LED colour: each clamped to 0-1, times 255, rounded half away
// from zero. Nothing when a component is not a number.
std::optional<LEDColor> ledColor(double red, double green, double blue);

// Metrics in points: the swatches are larger, and further apart, beside the
// colour picker.
constexpr double swatchDiameter(bool showsPicker) { return showsPicker ? 22 : 18; }
constexpr double spacing(bool showsPicker) { return showsPicker ? 8 : 6; }

inline constexpr std::string_view randomTitle = "随机颜色";
inline constexpr std::string_view pickerTitle = "自定义颜色";

}  // namespace orvane::ColorChooserModel
