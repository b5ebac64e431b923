#pragma once

#include <cstdint>
#include <optional>

#include "OrvaneCore/Domain/HIDUsage.hpp"

namespace orvane {

// Which keys typed on the computer's own keyboard reach the simulated
// keyboard, and as which HID usage (Keyboard/Keypad page): the letters,
// digits, punctuation, Return, Escape, Backspace, Tab, Space, Caps Lock, F1
// to F13, Page Up, Delete, Page Down, the arrows and the eight modifiers,
// each as the usage of the same key, except that F13 and Print Screen both
// arrive as Print Screen. Home, End, Insert, the keypad, F14 and above and
// every other key are not forwarded.
namespace SimulatedKeyUsages {

// By Linux input key code (KEY_A = 30, as <linux/input-event-codes.h>
// numbers them). X11 and Wayland key codes are these plus 8. Left and right
// modifiers have codes of their own (KEY_LEFTSHIFT 42, KEY_RIGHTSHIFT 54).
std::optional<HIDUsage> forLinuxKeyCode(std::uint32_t code);

// The number of forwarded key codes.
int count();

}  // namespace SimulatedKeyUsages

}  // namespace orvane
