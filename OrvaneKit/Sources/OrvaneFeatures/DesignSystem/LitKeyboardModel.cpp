/*
 * Computes the lit keyboard preview: how the plate fits a canvas, glow opacity from brightness,
 * each key's colour (fixed, or a hue by position converted from HSB), the legend text and size,
 * and the knob's centre.
 */
#include "OrvaneFeatures/DesignSystem/LitKeyboardModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane::LitKeyboardModel {

const std::set<std::uint8_t>& multicolorEffects() {
  static const std::set<std::uint8_t> codes{1, 8, 10};
  return codes;
}

const std::set<std::int64_t>& knobKeyIDs() {
  static const std::set<std::int64_t> ids{122, 123, 124};
  return ids;
}

bool isKnobKey(const KeyCap& key) { return knobKeyIDs().contains(key.id); }

Fit fit(double layoutWidth, double layoutHeight, double canvasWidth, double canvasHeight) {
  Fit result;
  result.plateWidth = layoutWidth + 2 * kMargin;
  result.plateHeight = layoutHeight + 2 * kMargin;
  // Example: a 300×100 layout gives a 324×124 plate; in a 648×124 canvas the scale is min(2, 1) =
  // 1, offsetX (648 − 324) / 2 = 162, offsetY 0. A negative canvas gives scale 0.
  result.scale =
      std::max(0.0, std::min(canvasWidth / result.plateWidth, canvasHeight / result.plateHeight));
  result.offsetX = (canvasWidth - result.plateWidth * result.scale) / 2;
  result.offsetY = (canvasHeight - result.plateHeight * result.scale) / 2;
  return result;
}

std::int64_t level(std::int64_t brightness) { return std::clamp<std::int64_t>(brightness, 0, 4); }

std::optional<double> glowOpacity(std::int64_t brightness) {
  const auto lit = level(brightness);
  if (lit == 0) return std::nullopt;
  // Example: brightness 2 gives 0.35 + 0.45 · 0.5 = 0.575; brightness 9 clamps to 4 and gives 0.8.
  return 0.35 + 0.45 * (static_cast<double>(lit) / 4.0);
}

namespace {

// A share of the layout's extent; a layout without extent contributes nothing
// rather than dividing by zero.
double share(double position, double extent) { return extent > 0 ? position / extent : 0; }

}  // namespace

double hue(const KeyCap& key, double layoutWidth, double layoutHeight) {
  const double cx = key.x + key.width / 2;
  const double cy = key.y + key.height / 2;
  // Example: a key centred at (150, 50) in a 300×100 layout gives 150 + 20 = 170 degrees, about
  // 0.472.
  double degrees = std::fmod(300 * share(cx, layoutWidth) + 40 * share(cy, layoutHeight), 360.0);
  if (degrees < 0) degrees += 360;
  // An infinite or NaN key position makes the sum NaN; the key then takes hue 0.
  if (!std::isfinite(degrees)) degrees = 0;
  return degrees / 360;
}

Rgb fromHsb(double hue, double saturation, double brightness) {
  // A negative hue counts as 0 and whole turns drop, so h lies in [0, 6). Example: hue 0.5 gives
  // sector 3 with f 0, which yields (p, v, v).
  const double h = std::fmod(std::max(hue, 0.0), 1.0) * 6;
  const auto sector = static_cast<int>(std::floor(h));
  const double f = h - sector;
  const double v = brightness;
  const double p = v * (1 - saturation);
  const double q = v * (1 - saturation * f);
  const double t = v * (1 - saturation * (1 - f));
  switch (sector) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

Rgb litColor(const Lighting& lighting, const KeyCap& key, double layoutWidth, double layoutHeight) {
  if (lighting.color) {
    return {lighting.color->r / 255.0, lighting.color->g / 255.0, lighting.color->b / 255.0};
  }
  return fromHsb(hue(key, layoutWidth, layoutHeight), 0.85, 1);
}

std::optional<Legend> legend(const KeyCap& key) {
  std::string text = unicode::trimmed(key.label, unicode::CharacterSet::whitespaces);
  if (text.empty()) return std::nullopt;
  // The count is of user-perceived characters: "Esc" gets size 7, "Home" 6.
  const double size = unicode::characterCount(text) <= 3 ? 7 : 6;
  return Legend{std::move(text), size};
}

std::optional<Point> knobCenter(const std::vector<KeyCap>& keys) {
  double left = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  double top = std::numeric_limits<double>::infinity();
  bool found = false;
  for (const auto& key : keys) {
    if (!isKnobKey(key)) continue;
    found = true;
    left = std::min(left, key.x);
    right = std::max(right, key.x + key.width);
    top = std::min(top, key.y);
  }
  if (!found) return std::nullopt;
  return Point{(left + right) / 2, top + 15};
}

}  // namespace orvane::LitKeyboardModel
