#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Layouts/KeyCap.hpp"

namespace orvane::LitKeyboardModel {

// How the preview lights the keys. No colour asks for hues that run across
// the keyboard (random-colour mode); brightness 0 is off, 4 full, anything
// outside 0-4 counts as the nearer end.
struct Lighting {
  std::optional<LEDColor> color;
  std::int64_t brightness = 0;

  friend bool operator==(const Lighting&, const Lighting&) = default;
};

// Effect codes previewed in many colours whatever the profile's colour.
const std::set<std::uint8_t>& multicolorEffects();
// The keys of the rotary volume knob (down, up, mute), drawn as one knob.
const std::set<std::int64_t>& knobKeyIDs();
bool isKnobKey(const KeyCap& key);

// Margin around the keys on the plate, in layout points.
inline constexpr double kMargin = 12;

// Where the plate (the layout plus its margin) lands in a canvas: scaled
// uniformly by `scale` and centred, its top-left corner at (offsetX, offsetY).
struct Fit {
  double plateWidth = 0;  // in layout points
  double plateHeight = 0;
  double scale = 0;
  double offsetX = 0;  // in canvas points
  double offsetY = 0;

  friend bool operator==(const Fit&, const Fit&) = default;
};
Fit fit(double layoutWidth, double layoutHeight, double canvasWidth, double canvasHeight);

// The brightness limited to 0-4.
std::int64_t level(std::int64_t brightness);
// The glow's opacity, 0.35 + 0.45 * level / 4; nothing when the light is off.
std::optional<double> glowOpacity(std::int64_t brightness);

// An sRGB colour, components 0-1.
struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A key's hue in random-colour mode, a fraction of the colour circle: 300°
// from the layout's left edge to its right and 40° from top to bottom, by the
// key's centre.
double hue(const KeyCap& key, double layoutWidth, double layoutHeight);
// The colour of a key's glow and lit legend.
Rgb litColor(const Lighting& lighting, const KeyCap& key, double layoutWidth, double layoutHeight);
// Hue, saturation and brightness (0-1 each) as sRGB.
Rgb fromHsb(double hue, double saturation, double brightness);

// A legend to print: the label without spaces and tabs at its ends, at font
// size 7 for up to three user-perceived characters and 6 for more.
struct Legend {
  std::string text;
  double fontSize = 7;

  friend bool operator==(const Legend&, const Legend&) = default;
};
std::optional<Legend> legend(const KeyCap& key);

// The knob's centre, in layout points: midway across the knob keys, 15 below
// their top edge. Nothing for a layout without knob keys.
struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};
std::optional<Point> knobCenter(const std::vector<KeyCap>& keys);

inline constexpr char kAccessibilityLabel[] = "键盘灯光预览";

}  // namespace orvane::LitKeyboardModel
