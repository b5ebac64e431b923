#include "Shell/SimulatedKeyUsages.hpp"

#include <array>
#include <utility>

namespace orvane::SimulatedKeyUsages {
namespace {

// Linux input key code → Keyboard/Keypad usage.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 82> kTable{{
    // Letters.
    {30, 0x04},
    {48, 0x05},
    {46, 0x06},
    {32, 0x07},
    {18, 0x08},
    {33, 0x09},
    {34, 0x0A},
    {35, 0x0B},
    {23, 0x0C},
    {36, 0x0D},
    {37, 0x0E},
    {38, 0x0F},
    {50, 0x10},
    {49, 0x11},
    {24, 0x12},
    {25, 0x13},
    {16, 0x14},
    {19, 0x15},
    {31, 0x16},
    {20, 0x17},
    {22, 0x18},
    {47, 0x19},
    {17, 0x1A},
    {45, 0x1B},
    {21, 0x1C},
    {44, 0x1D},
    // Digits 1 to 9, then 0.
    {2, 0x1E},
    {3, 0x1F},
    {4, 0x20},
    {5, 0x21},
    {6, 0x22},
    {7, 0x23},
    {8, 0x24},
    {9, 0x25},
    {10, 0x26},
    {11, 0x27},
    // Return, Escape, Backspace, Tab, Space, - = [ ] \ ; ' ` , . / and Caps Lock.
    {28, 0x28},
    {1, 0x29},
    {14, 0x2A},
    {15, 0x2B},
    {57, 0x2C},
    {12, 0x2D},
    {13, 0x2E},
    {26, 0x2F},
    {27, 0x30},
    {43, 0x31},
    {39, 0x33},
    {40, 0x34},
    {41, 0x35},
    {51, 0x36},
    {52, 0x37},
    {53, 0x38},
    {58, 0x39},
    // F1 to F10, F11, F12; F13 and the Print key as Print Screen.
    {59, 0x3A},
    {60, 0x3B},
    {61, 0x3C},
    {62, 0x3D},
    {63, 0x3E},
    {64, 0x3F},
    {65, 0x40},
    {66, 0x41},
    {67, 0x42},
    {68, 0x43},
    {87, 0x44},
    {88, 0x45},
    {183, 0x46},
    {99, 0x46},
    // Page Up, Delete, Page Down, Right, Left, Down, Up.
    {104, 0x4B},
    {111, 0x4C},
    {109, 0x4E},
    {106, 0x4F},
    {105, 0x50},
    {108, 0x51},
    {103, 0x52},
    // Left Control, Shift, Alt, Super; right Control, Shift, Alt, Super.
    {29, 0xE0},
    {42, 0xE1},
    {56, 0xE2},
    {125, 0xE3},
    {97, 0xE4},
    {54, 0xE5},
    {100, 0xE6},
    {126, 0xE7},
}};

}  // namespace

std::optional<HIDUsage> forLinuxKeyCode(std::uint32_t code) {
  for (const auto& [key, usage] : kTable) {
    if (key == code) return HIDUsage::keyboard(usage);
  }
  return std::nullopt;
}

int count() { return static_cast<int>(kTable.size()); }

}  // namespace orvane::SimulatedKeyUsages
