/*
 * Pure functions that turn one layout key, plus the sets of pressed and tested usages, into what
 * the canvas draws. A caller computes `scale` once for the canvas size, then `frame` and `state`
 * for each key. The texts, sizes and colours all take the KeyState returned by `state` or the
 * scale. Because of this, cap text, tooltip, accessible name and style always agree on which of
 * the four states a key is in.
 */
#include "OrvaneFeatures/KeyTest/KeyboardCanvasModel.hpp"

#include <algorithm>

namespace orvane::KeyboardCanvasModel {
namespace {

// Taken from each key's cell at its right and bottom edge: the gap between
// neighbouring keys.
constexpr double kGap = 3;

}  // namespace

double scale(const KeyboardLayout& layout, double width, double height) {
  // A layout with no extent would divide by zero, so it gets scale 0 and every frame collapses to
  // its origin.
  if (layout.width() <= 0 || layout.height() <= 0) return 0;
  // The smaller ratio keeps both sides inside. A 300 × 100 layout in 600 × 400 points gives min(2,
  // 4) = 2, leaving 200 points spare at the bottom. Negative room clamps to 0.
  return std::max(0.0, std::min(width / layout.width(), height / layout.height()));
}

Frame frame(const KeyCap& key, double scale) {
  // The gap is taken off in layout points before scaling, so it shrinks with the scale. A key
  // narrower than 3 gets width 0, never a negative one.
  return {scale * key.x, scale * key.y, scale * std::max(0.0, key.width - kGap),
          scale * std::max(0.0, key.height - kGap)};
}

KeyState state(const KeyCap& key, const std::unordered_set<HIDUsage>& pressed,
               const std::unordered_set<HIDUsage>& tested) {
  // A key without a usage is undetectable whatever the sets hold, so it can never show as pressed
  // or tested.
  if (!key.usage) return KeyState::undetectable;
  if (pressed.contains(*key.usage)) return KeyState::pressed;
  if (tested.contains(*key.usage)) return KeyState::tested;
  return KeyState::untested;
}

std::string_view stateWord(KeyState state) {
  switch (state) {
    case KeyState::untested:
      return "未测";
    case KeyState::tested:
      return "已测";
    case KeyState::pressed:
      return "按下";
    case KeyState::undetectable:
      return "不可测";
  }
  // Reached only by a value outside the four enumerators.
  return "未测";
}

std::string capText(const KeyCap& key, KeyState state) {
  if (state == KeyState::undetectable) return key.label + "\n" + std::string(stateWord(state));
  return key.label;
}

double labelPointSize(double scale) { return std::max(9 * scale, 7.0); }

double cornerRadius(double scale) { return 4 * scale; }

std::string toolTip(const KeyCap& key, KeyState state) {
  // A key that has no usage gets the Fn text even if some other state is passed, since there is no
  // usage to print.
  if (state == KeyState::undetectable || !key.usage) return "Fn 由键盘内部处理，不产生 HID 事件";
  return key.label + "  " + key.usage->description();
}

std::string accessibleName(const KeyCap& key, KeyState state) {
  return (key.label.empty() ? std::string("Space") : key.label) + " " +
         std::string(stateWord(state));
}

std::string identifier(const KeyCap& key) { return "key." + std::to_string(key.id); }

Style style(KeyState state) {
  const ViewColor faintBorder(LabelColor::primary, 0.15);
  switch (state) {
    case KeyState::untested:
      return {std::nullopt, faintBorder, ViewColor::primary(), false};
    case KeyState::tested:
      return {ViewColor(kTestedFill), faintBorder, ViewColor::primary(), false};
    case KeyState::pressed:
      return {ViewColor(Theme::brand), faintBorder, ViewColor::white(), false};
    case KeyState::undetectable:
      return {ViewColor(LabelColor::secondary, 0.08), ViewColor(LabelColor::secondary, 0.40),
              ViewColor::secondary(), true};
  }
  return {std::nullopt, faintBorder, ViewColor::primary(), false};
}

bool hasKnob(const KeyboardLayout& layout) {
  // One key labelled "⟲" anywhere in the layout is enough.
  return std::any_of(layout.keys().begin(), layout.keys().end(),
                     [](const KeyCap& key) { return key.label == "⟲"; });
}

}  // namespace orvane::KeyboardCanvasModel
