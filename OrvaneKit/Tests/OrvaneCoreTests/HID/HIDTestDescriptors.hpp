#pragma once

// Report descriptors of real-world shapes, written item by item so that tests
// know where every item ends.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "OrvaneCore/Domain/HIDUsage.hpp"

namespace orvane {

// Readable usages in test failures.
inline void PrintTo(const HIDUsage& usage, std::ostream* out) { *out << usage.description(); }

}  // namespace orvane

namespace orvane::testing {

using Bytes = std::vector<std::uint8_t>;
using Items = std::vector<Bytes>;

inline Bytes flatten(const Items& items) {
  Bytes bytes;
  for (const auto& item : items) bytes.insert(bytes.end(), item.begin(), item.end());
  return bytes;
}

// The byte positions where an item ends (0 included), ascending.
inline std::vector<std::size_t> itemBoundaries(const Items& items) {
  std::vector<std::size_t> result{0};
  for (const auto& item : items) result.push_back(result.back() + item.size());
  return result;
}

// The boot keyboard of the HID class definition's appendix: modifier bits,
// a reserved byte, five LED bits with three bits of padding, six key slots.
inline const Items kBootKeyboard = {
    {0x05, 0x01},  // Usage Page (Generic Desktop)
    {0x09, 0x06},  // Usage (Keyboard)
    {0xA1, 0x01},  // Collection (Application)
    {0x05, 0x07},  //   Usage Page (Keyboard/Keypad)
    {0x19, 0xE0},  //   Usage Minimum (Left Control)
    {0x29, 0xE7},  //   Usage Maximum (Right GUI)
    {0x15, 0x00},  //   Logical Minimum (0)
    {0x25, 0x01},  //   Logical Maximum (1)
    {0x75, 0x01},  //   Report Size (1)
    {0x95, 0x08},  //   Report Count (8)
    {0x81, 0x02},  //   Input (Data, Variable, Absolute): modifiers
    {0x95, 0x01},  //   Report Count (1)
    {0x75, 0x08},  //   Report Size (8)
    {0x81, 0x01},  //   Input (Constant): reserved byte
    {0x95, 0x05},  //   Report Count (5)
    {0x75, 0x01},  //   Report Size (1)
    {0x05, 0x08},  //   Usage Page (LEDs)
    {0x19, 0x01},  //   Usage Minimum (Num Lock)
    {0x29, 0x05},  //   Usage Maximum (Kana)
    {0x91, 0x02},  //   Output (Data, Variable, Absolute): LEDs
    {0x95, 0x01},  //   Report Count (1)
    {0x75, 0x03},  //   Report Size (3)
    {0x91, 0x01},  //   Output (Constant): padding
    {0x95, 0x06},  //   Report Count (6)
    {0x75, 0x08},  //   Report Size (8)
    {0x15, 0x00},  //   Logical Minimum (0)
    {0x25, 0x65},  //   Logical Maximum (101)
    {0x05, 0x07},  //   Usage Page (Keyboard/Keypad)
    {0x19, 0x00},  //   Usage Minimum (0)
    {0x29, 0x65},  //   Usage Maximum (101)
    {0x81, 0x00},  //   Input (Data, Array): key slots
    {0xC0},        // End Collection
};

// A gaming keyboard's composite interface: boot-style keys under report ID 1
// with an N-key roll-over bitmap under ID 4, consumer controls under ID 2 and
// system controls under ID 3.
inline const Items kCompositeKeyboard = {
    {0x05, 0x01},        // Usage Page (Generic Desktop)
    {0x09, 0x06},        // Usage (Keyboard)
    {0xA1, 0x01},        // Collection (Application)
    {0x85, 0x01},        //   Report ID (1)
    {0x05, 0x07},        //   Usage Page (Keyboard/Keypad)
    {0x19, 0xE0},        //   Usage Minimum (Left Control)
    {0x29, 0xE7},        //   Usage Maximum (Right GUI)
    {0x15, 0x00},        //   Logical Minimum (0)
    {0x25, 0x01},        //   Logical Maximum (1)
    {0x75, 0x01},        //   Report Size (1)
    {0x95, 0x08},        //   Report Count (8)
    {0x81, 0x02},        //   Input (Data, Variable, Absolute)
    {0x95, 0x01},        //   Report Count (1)
    {0x75, 0x08},        //   Report Size (8)
    {0x81, 0x01},        //   Input (Constant)
    {0x95, 0x05},        //   Report Count (5)
    {0x75, 0x01},        //   Report Size (1)
    {0x05, 0x08},        //   Usage Page (LEDs)
    {0x19, 0x01},        //   Usage Minimum (Num Lock)
    {0x29, 0x05},        //   Usage Maximum (Kana)
    {0x91, 0x02},        //   Output (Data, Variable, Absolute)
    {0x95, 0x01},        //   Report Count (1)
    {0x75, 0x03},        //   Report Size (3)
    {0x91, 0x01},        //   Output (Constant)
    {0x95, 0x06},        //   Report Count (6)
    {0x75, 0x08},        //   Report Size (8)
    {0x15, 0x00},        //   Logical Minimum (0)
    {0x26, 0xFF, 0x00},  //   Logical Maximum (255)
    {0x05, 0x07},        //   Usage Page (Keyboard/Keypad)
    {0x19, 0x00},        //   Usage Minimum (0)
    {0x2A, 0xFF, 0x00},  //   Usage Maximum (255)
    {0x81, 0x00},        //   Input (Data, Array)
    {0x85, 0x04},        //   Report ID (4)
    {0x05, 0x07},        //   Usage Page (Keyboard/Keypad)
    {0x19, 0x00},        //   Usage Minimum (0)
    {0x29, 0x77},        //   Usage Maximum (0x77)
    {0x15, 0x00},        //   Logical Minimum (0)
    {0x25, 0x01},        //   Logical Maximum (1)
    {0x75, 0x01},        //   Report Size (1)
    {0x95, 0x78},        //   Report Count (120)
    {0x81, 0x02},        //   Input (Data, Variable, Absolute): key bitmap
    {0xC0},              // End Collection
    {0x05, 0x0C},        // Usage Page (Consumer)
    {0x09, 0x01},        // Usage (Consumer Control)
    {0xA1, 0x01},        // Collection (Application)
    {0x85, 0x02},        //   Report ID (2)
    {0x15, 0x00},        //   Logical Minimum (0)
    {0x26, 0xFF, 0x03},  //   Logical Maximum (0x3FF)
    {0x19, 0x00},        //   Usage Minimum (0)
    {0x2A, 0xFF, 0x03},  //   Usage Maximum (0x3FF)
    {0x75, 0x10},        //   Report Size (16)
    {0x95, 0x01},        //   Report Count (1)
    {0x81, 0x00},        //   Input (Data, Array)
    {0xC0},              // End Collection
    {0x05, 0x01},        // Usage Page (Generic Desktop)
    {0x09, 0x80},        // Usage (System Control)
    {0xA1, 0x01},        // Collection (Application)
    {0x85, 0x03},        //   Report ID (3)
    {0x19, 0x81},        //   Usage Minimum (System Power Down)
    {0x29, 0x83},        //   Usage Maximum (System Wake Up)
    {0x15, 0x01},        //   Logical Minimum (1)
    {0x25, 0x03},        //   Logical Maximum (3)
    {0x75, 0x02},        //   Report Size (2)
    {0x95, 0x01},        //   Report Count (1)
    {0x81, 0x00},        //   Input (Data, Array)
    {0x75, 0x06},        //   Report Size (6)
    {0x81, 0x01},        //   Input (Constant)
    {0xC0},              // End Collection
};

// A vendor configuration interface with 64-byte input and output reports and
// no report IDs.
inline const Items kVendor64 = {
    {0x06, 0x1C, 0xFF},  // Usage Page (Vendor 0xFF1C)
    {0x09, 0x01},        // Usage (1)
    {0xA1, 0x01},        // Collection (Application)
    {0x09, 0x02},        //   Usage (2)
    {0x15, 0x00},        //   Logical Minimum (0)
    {0x26, 0xFF, 0x00},  //   Logical Maximum (255)
    {0x75, 0x08},        //   Report Size (8)
    {0x95, 0x40},        //   Report Count (64)
    {0x81, 0x02},        //   Input (Data, Variable, Absolute)
    {0x09, 0x03},        //   Usage (3)
    {0x91, 0x02},        //   Output (Data, Variable, Absolute)
    {0xC0},              // End Collection
};

// A vendor interface whose 64-byte reports are report ID 6 and 63 data bytes,
// with a feature report of the same shape.
inline const Items kVendorWithReportID = {
    {0x06, 0x00, 0xFF},  // Usage Page (Vendor 0xFF00)
    {0x09, 0x01},        // Usage (1)
    {0xA1, 0x01},        // Collection (Application)
    {0x85, 0x06},        //   Report ID (6)
    {0x09, 0x01},        //   Usage (1)
    {0x15, 0x00},        //   Logical Minimum (0)
    {0x26, 0xFF, 0x00},  //   Logical Maximum (255)
    {0x75, 0x08},        //   Report Size (8)
    {0x95, 0x3F},        //   Report Count (63)
    {0x81, 0x02},        //   Input (Data, Variable, Absolute)
    {0x09, 0x01},        //   Usage (1)
    {0x91, 0x02},        //   Output (Data, Variable, Absolute)
    {0x09, 0x01},        //   Usage (1)
    {0xB1, 0x02},        //   Feature (Data, Variable, Absolute)
    {0xC0},              // End Collection
};

}  // namespace orvane::testing
