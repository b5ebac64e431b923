#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "OrvaneCore/Domain/KeyboardSummary.hpp"

namespace orvane {

// What udev tells about one hidraw node, gathered from its `hid` parent and,
// for USB keyboards, its `usb_device` parent. Empty texts are absent values.
struct HidrawNodeProperties {
  std::string hidID;    // HID_ID, "bus:vendor:product" in hexadecimal
  std::string hidName;  // HID_NAME
  std::string hidUniq;  // HID_UNIQ: the serial, or a Bluetooth address
  std::string hidPhys;  // HID_PHYS
  // The usb_device parent's kernel name ("1-2.3"); absent off USB.
  std::optional<std::string> usbDeviceName;
  std::string idVendor;  // the usb_device's attributes
  std::string idProduct;
  std::string bcdDevice;
  std::string serial;
  std::string product;
  std::string manufacturer;
};

// The bus, vendor and product of a HID_ID value, when all three are
// hexadecimal numbers of their field's width or less.
struct HidID {
  std::uint16_t bus = 0;
  std::uint32_t vendor = 0;
  std::uint32_t product = 0;
  friend bool operator==(const HidID&, const HidID&) = default;
};
std::optional<HidID> parseHidID(std::string_view text);

// "USB" for bus 0x0003, "Bluetooth" for 0x0005, "" for any other bus.
std::string transportText(std::uint16_t bus);

// The 32-bit FNV-1a hash of the bytes.
std::uint32_t fnv1a32(std::string_view text);

// The 32-bit USB location of a usb_device's kernel name "<bus>-<port>.<port>…":
// the bus in the top byte, then one nibble per port from bit 20 down
// ("1-2.3" → 0x01230000). A name that does not fit (bus above 255, a port
// above 15 or of 0, more than six ports, anything unparsable) gets the FNV-1a
// hash of the whole name instead. Depends only on the topology, so a keyboard
// keeps it when it re-enumerates on the same port.
std::uint32_t usbLocationID(std::string_view usbDeviceName);

// The keyboard identity and texts of one node with `interface` as its only
// interface. Vendor and product come from HID_ID (else the USB IDs); the
// location from the USB topology, off USB from the hash of HID_UNIQ (else
// HID_PHYS), else 0; texts from the USB device with the HID fall-backs; a
// product name defaults to "ORVANE 键盘"; an empty serial is absent.
KeyboardSummary keyboardSummary(const HidrawNodeProperties& properties,
                                HIDInterfaceSummary interface);

// The interface described by its report descriptor: the top-level
// collections' usages (each once, in descriptor order), the largest input,
// output and feature report of any collection (report-ID byte included) and
// the collections.
HIDInterfaceSummary interfaceSummary(std::uint64_t registryID,
                                     std::span<const std::uint8_t> descriptor);

}  // namespace orvane
