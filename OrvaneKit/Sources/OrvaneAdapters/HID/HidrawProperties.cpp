/*
 * Turns the texts udev reports for a hidraw node into a keyboard's identity and descriptions, and
 * a report descriptor into an interface summary. keyboardSummary parses HID_ID with parseHidID,
 * falling back to the USB IDs. It takes a location from the USB topology through usbLocationID, or
 * from an FNV-1a hash of HID_UNIQ or HID_PHYS, and fills its texts in fall-back order.
 * interfaceSummary reads the collections from HIDReportLayout and folds their report sizes. None
 * of the functions keeps state.
 */
#include "OrvaneAdapters/HID/HidrawProperties.hpp"

#include <algorithm>
#include <vector>

#include "OrvaneCore/HID/HIDReportLayout.hpp"
#include "OrvaneCore/Support/IntegerText.hpp"

namespace orvane {

namespace {

constexpr const char* kDefaultProduct = "ORVANE 键盘";

// A hexadecimal number of 1 to `maxDigits` digits, nothing else.
std::optional<std::uint32_t> parseHex(std::string_view text, std::size_t maxDigits) {
  return parseInteger<std::uint32_t>(text, {.radix = 16, .maxDigits = maxDigits});
}

// A decimal number of 1 to 3 digits (a bus or a port), nothing else.
std::optional<std::uint32_t> parseSmallDecimal(std::string_view text) {
  return parseInteger<std::uint32_t>(text, {.maxDigits = 3});
}

// Packs "<bus>-<port>.<port>…" into 32 bits. For example, "1-2.3" gives bus 1 << 24 = 0x01000000,
// port 2 << 20 and port 3 << 16, so 0x01230000. The shifts run 20, 16, …, 0, so a seventh port
// meets shift -4 and the name is refused. A missing dash, an unparsable or empty part, or a bus
// above 255 also yields nullopt.
std::optional<std::uint32_t> composedLocation(std::string_view name) {
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto bus = parseSmallDecimal(name.substr(0, dash));
  if (!bus || *bus > 0xFF) return std::nullopt;
  std::uint32_t location = *bus << 24;
  std::string_view ports = name.substr(dash + 1);
  int shift = 20;
  while (true) {
    if (shift < 0) return std::nullopt;  // deeper than six ports
    const auto dot = ports.find('.');
    const auto port = parseSmallDecimal(ports.substr(0, dot));
    // Port 0 is refused as well as ports above 15, so a zero nibble always means no further port
    // and "1-2" cannot collide with "1-2.0".
    if (!port || *port == 0 || *port > 15) return std::nullopt;
    location |= *port << shift;
    shift -= 4;
    if (dot == std::string_view::npos) break;
    ports = ports.substr(dot + 1);
  }
  return location;
}

}  // namespace

// Splits at the first two colons: "0003:00001234:00005678" gives bus 0x3, vendor 0x1234 and
// product 0x5678. A third colon lands inside the product text and fails its parse, as does an
// empty field.
std::optional<HidID> parseHidID(std::string_view text) {
  const auto first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto bus = parseHex(text.substr(0, first), 4);
  const auto vendor = parseHex(text.substr(first + 1, second - first - 1), 8);
  const auto product = parseHex(text.substr(second + 1), 8);
  if (!bus || !vendor || !product) return std::nullopt;
  return HidID{static_cast<std::uint16_t>(*bus), *vendor, *product};
}

std::string transportText(std::uint16_t bus) {
  switch (bus) {
    case 0x0003:
      return "USB";
    case 0x0005:
      return "Bluetooth";
    default:
      return "";
  }
}

std::uint32_t fnv1a32(std::string_view text) {
  // These are the 32-bit FNV-1a offset basis and prime; each byte is XORed in before the multiply,
  // which wraps modulo 2^32.
  std::uint32_t hash = 0x811C9DC5u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x01000193u;
  }
  return hash;
}

std::uint32_t usbLocationID(std::string_view usbDeviceName) {
  // Every name yields some location. The hash is computed even when the topology parses, because
  // value_or takes its argument eagerly.
  return composedLocation(usbDeviceName).value_or(fnv1a32(usbDeviceName));
}

KeyboardSummary keyboardSummary(const HidrawNodeProperties& properties,
                                HIDInterfaceSummary interface) {
  KeyboardSummary summary;
  const auto hidID = parseHidID(properties.hidID);
  std::uint32_t vendor = 0;
  std::uint32_t product = 0;
  // HID_ID wins when it parses. Only then do the usb_device's idVendor and idProduct, four hex
  // digits each, fill in, and an unparsable one leaves 0.
  if (hidID) {
    vendor = hidID->vendor;
    product = hidID->product;
  } else {
    vendor = parseHex(properties.idVendor, 4).value_or(0);
    product = parseHex(properties.idProduct, 4).value_or(0);
  }
  summary.id.vendorID = static_cast<std::uint16_t>(vendor);
  summary.id.productID = static_cast<std::uint16_t>(product);
  // With no USB parent, no HID_UNIQ and no HID_PHYS, locationID is not assigned here and keeps
  // KeyboardSummary's own value.
  if (properties.usbDeviceName) {
    summary.id.locationID = usbLocationID(*properties.usbDeviceName);
  } else if (!properties.hidUniq.empty()) {
    summary.id.locationID = fnv1a32(properties.hidUniq);
  } else if (!properties.hidPhys.empty()) {
    summary.id.locationID = fnv1a32(properties.hidPhys);
  }

  summary.product = !properties.product.empty()   ? properties.product
                    : !properties.hidName.empty() ? properties.hidName
                                                  : kDefaultProduct;
  summary.manufacturer = properties.manufacturer;
  // The USB serial attribute comes first, else HID_UNIQ; when both are empty, serialNumber is left
  // absent.
  const std::string& serial = !properties.serial.empty() ? properties.serial : properties.hidUniq;
  if (!serial.empty()) summary.serialNumber = serial;
  // The transport comes only from a parsed HID_ID bus; the USB fall-back IDs leave it empty.
  summary.transport = hidID ? transportText(hidID->bus) : "";
  summary.releaseNumber = static_cast<std::uint16_t>(parseHex(properties.bcdDevice, 4).value_or(0));
  summary.interfaces.push_back(std::move(interface));
  return summary;
}

HIDInterfaceSummary interfaceSummary(std::uint64_t registryID,
                                     std::span<const std::uint8_t> descriptor) {
  HIDInterfaceSummary summary;
  summary.id = registryID;
  summary.collections = HIDReportLayout(descriptor).summaries();
  // Folds one collection's report-size map into the running maximum, so each max*ReportSize ends
  // as the largest size in any collection, or keeps its starting value when none declares that
  // kind.
  const auto largest = [](const std::map<std::uint8_t, int>& reports, int current) {
    for (const auto& [id, size] : reports) current = std::max(current, size);
    return current;
  };
  for (const auto& collection : summary.collections) {
    if (std::find(summary.usages.begin(), summary.usages.end(), collection.usage) ==
        summary.usages.end()) {
      summary.usages.push_back(collection.usage);
    }
    summary.maxInputReportSize = largest(collection.inputReports, summary.maxInputReportSize);
    summary.maxOutputReportSize = largest(collection.outputReports, summary.maxOutputReportSize);
    summary.maxFeatureReportSize = largest(collection.featureReports, summary.maxFeatureReportSize);
  }
  return summary;
}

}  // namespace orvane
