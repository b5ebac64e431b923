#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneCore/Layouts/KeyCap.hpp"
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Theme.hpp"

// How the key tester draws a layout: where each key lands, in which of four
// states, with which texts. The widgets (KeyboardCanvas, KeyCapView) only
// paint what this says.
namespace orvane::KeyboardCanvasModel {

// A key's look: not yet seen, seen at least once, held down now, or a key that
// sends no HID event at all.
enum class KeyState { untested, tested, pressed, undetectable };

// Points on screen per layout point: the whole layout fits into
// width × height, drawn from the top-left corner (spare room stays at the
// right or the bottom). 0 for a layout without keys.
double scale(const KeyboardLayout& layout, double width, double height);

// A key's rectangle on the canvas, in points from its top-left corner: its
// cell scaled, less the 3-point gap at the cell's right and bottom edges.
struct Frame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const Frame&, const Frame&) = default;
};
Frame frame(const KeyCap& key, double scale);

// First match wins: no usage, held down, seen, else not yet seen. Keys are
// matched by usage, so keys of one usage always look alike.
KeyState state(const KeyCap& key, const std::unordered_set<HIDUsage>& pressed,
               const std::unordered_set<HIDUsage>& tested);

// "未测", "已测", "按下", "不可测".
std::string_view stateWord(KeyState state);
// What the cap prints: its label, and below it "不可测" for an undetectable key.
std::string capText(const KeyCap& key, KeyState state);
// The label's size in points: 9 × scale, never below 7; it may shrink to half
// of that to fit.
double labelPointSize(double scale);
inline constexpr double kMinimumLabelScale = 0.5;
// The corner radius: 4 × scale.
double cornerRadius(double scale);
// "Fn 由键盘内部处理，不产生 HID 事件" for an undetectable key, else the
// label, two spaces and the usage's text form ("A  0x0007/0x04").
std::string toolTip(const KeyCap& key, KeyState state);
// The key's name (its label, "Space" when empty), a space and the state word.
std::string accessibleName(const KeyCap& key, KeyState state);
// "key." and the key's number: key.12.
std::string identifier(const KeyCap& key);

// The fill of a tested key, which the page's legend shares.
inline constexpr ThemeColor kTestedFill{0xB9E7C8, 0x245A37};

// The colours of a state. The border is 1 point wide at every scale.
struct Style {
  // None: the platform's control background (the palette's base colour).
  std::optional<ViewColor> fill;
  ViewColor border;
  ViewColor text;
  bool dashed = false;  // 3 points drawn, 2 left out

  friend bool operator==(const Style&, const Style&) = default;
};
Style style(KeyState state);

// The three knob keys of the models that have one show "⟲" on their turn-left
// key.
bool hasKnob(const KeyboardLayout& layout);

}  // namespace orvane::KeyboardCanvasModel
