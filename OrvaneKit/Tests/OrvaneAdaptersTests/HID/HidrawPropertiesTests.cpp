/*
 * Tests the pure helpers behind the hidraw adapter, none of which needs a device. They cover:
 * turning a USB port path into a 32-bit location ID, with a hash when the path does not fit;
 * parsing the kernel's HID_ID text; building keyboard and interface summaries from node properties
 * and report descriptors; and grouping interfaces into keyboards in HIDDiscoveryInventory. The
 * expected values come from the shared test descriptors and from hand-built property sets.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OrvaneAdapters/HID/HIDDiscoveryInventory.hpp"
#include "OrvaneAdapters/HID/HidrawProperties.hpp"
#include "OrvaneCoreTests/HID/HIDTestDescriptors.hpp"

using namespace orvane;

// The cases show the encoding: the bus fills the top byte and each port takes one hex digit below
// it, for example "3-1.4.2" gives 0x03142000. Up to six ports fit. Anything else is hashed with
// fnv1a32: a seventh port, a port of 0 or above 15, a bus above 255, or text that does not parse.
TEST(HidrawProperties, UsbLocationIsComposedFromTheTopologyOrHashedWhenItDoesNotFit) {
  struct Case {
    const char* name;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"1-2.3", 0x01230000},
      {"1-2", 0x01200000},
      {"3-1.4.2", 0x03142000},
      {"255-15", 0xFFF00000},
      {"2-1.1.1.1.1.1", 0x02111111},  // six ports: the deepest that fits
      {"1-1.1.1.1.1.1.1", fnv1a32("1-1.1.1.1.1.1.1")},
      {"1-16", fnv1a32("1-16")},
      {"256-1", fnv1a32("256-1")},
      {"1-0", fnv1a32("1-0")},
      {"usb1", fnv1a32("usb1")},
      {"1-", fnv1a32("1-")},
      {"1-2.", fnv1a32("1-2.")},
      {"1-2.x", fnv1a32("1-2.x")},
      {"", fnv1a32("")},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(usbLocationID(test.name), test.expected) << test.name;
  }
  // These two values pin fnv1a32 to the standard 32-bit FNV-1a hash.
  EXPECT_EQ(fnv1a32(""), 0x811C9DC5u);
  EXPECT_EQ(fnv1a32("a"), 0xE40C292Cu);
}

TEST(HidrawProperties, HidIDAndTransportText) {
  // HID_ID is bus, vendor and product in 4, 8 and 8 hex digits, upper or lower case. Other field
  // counts, other widths, empty fields and non-hex digits are rejected.
  EXPECT_EQ(parseHidID("0003:0000046A:000001E2"), (HidID{3, 0x046A, 0x01E2}));
  EXPECT_EQ(parseHidID("0005:0000046a:000001e2"), (HidID{5, 0x046A, 0x01E2}));
  for (const char* bad : {"", "0003", "0003:046A", "0003:0000046A:", "00003:1:2", "0003:G:1",
                          "0003:000000046A:1", "0003:1:2:3"}) {
    EXPECT_FALSE(parseHidID(bad)) << bad;
  }
  EXPECT_EQ(transportText(0x0003), "USB");
  EXPECT_EQ(transportText(0x0005), "Bluetooth");
  // A bus without a name, such as 0x18, gives empty text.
  EXPECT_EQ(transportText(0x0018), "");
}

TEST(HidrawProperties, KeyboardSummaryTakesUsbTextsWithTheHidFallBacks) {
  HIDInterfaceSummary interface;
  interface.id = 42;

  HidrawNodeProperties usb;
  usb.hidID = "0003:0000046A:000001E2";
  usb.hidName = "ORVANE ORVANE QV80";
  usb.hidUniq = "UNIQ";
  usb.usbDeviceName = "1-2.3";
  usb.bcdDevice = "0105";
  usb.serial = "SN1";
  usb.product = "QV80";
  usb.manufacturer = "ORVANE";
  // The USB product and manufacturer texts win over HID_NAME, and the location comes from the USB
  // port path "1-2.3".
  const auto summary = keyboardSummary(usb, interface);
  EXPECT_EQ(summary.id, (KeyboardID{0x046A, 0x01E2, 0x01230000}));
  EXPECT_EQ(summary.product, "QV80");
  EXPECT_EQ(summary.manufacturer, "ORVANE");
  EXPECT_EQ(summary.serialNumber, "SN1");
  EXPECT_EQ(summary.transport, "USB");
  EXPECT_EQ(summary.releaseNumber, 0x0105);
  EXPECT_EQ(summary.interfaces, std::vector<HIDInterfaceSummary>{interface});

  // Bluetooth: no USB parent; texts from HID_NAME and HID_UNIQ, location from
  // the address.
  HidrawNodeProperties bluetooth;
  bluetooth.hidID = "0005:0000046A:000001E2";
  bluetooth.hidName = "ORVANE BT";
  bluetooth.hidUniq = "aa:bb:cc:dd:ee:ff";
  const auto wireless = keyboardSummary(bluetooth, interface);
  // Without a USB parent, the location is the hash of HID_UNIQ, and that same text serves as the
  // serial number.
  EXPECT_EQ(wireless.id.locationID, fnv1a32("aa:bb:cc:dd:ee:ff"));
  EXPECT_EQ(wireless.product, "ORVANE BT");
  EXPECT_EQ(wireless.serialNumber, "aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(wireless.transport, "Bluetooth");
  EXPECT_EQ(wireless.releaseNumber, 0);

  // Nothing at all: the defaults.
  const auto bare = keyboardSummary(HidrawNodeProperties{}, interface);
  EXPECT_EQ(bare.id, (KeyboardID{0, 0, 0}));
  EXPECT_EQ(bare.product, "ORVANE 键盘");
  EXPECT_EQ(bare.manufacturer, "");
  EXPECT_FALSE(bare.serialNumber);
  EXPECT_EQ(bare.transport, "");

  // A HID_ID that does not parse falls back to the USB IDs.
  HidrawNodeProperties fallback;
  fallback.hidID = "garbage";
  fallback.idVendor = "046a";
  fallback.idProduct = "01e2";
  // The vendor and product fall back to the hex idVendor and idProduct.
  EXPECT_EQ(keyboardSummary(fallback, interface).id.productID, 0x01E2);
}

TEST(HidrawProperties, InterfaceSummaryComesFromTheDescriptor) {
  using orvane::testing::flatten;
  const auto composite = interfaceSummary(7, flatten(orvane::testing::kCompositeKeyboard));
  EXPECT_EQ(composite.id, 7u);
  // The composite descriptor gives one usage per top-level collection, in descriptor order.
  EXPECT_EQ(composite.usages, (std::vector<HIDUsage>{{0x01, 0x06}, {0x0C, 0x01}, {0x01, 0x80}}));
  EXPECT_EQ(composite.maxInputReportSize, 16);  // ID 4: 120 bits and the ID byte
  EXPECT_EQ(composite.maxOutputReportSize, 2);
  EXPECT_EQ(composite.collections.size(), 3u);

  // An empty descriptor gives no usages and no report sizes.
  const auto empty = interfaceSummary(1, {});
  EXPECT_TRUE(empty.usages.empty());
  EXPECT_EQ(empty.maxInputReportSize, 0);
}

TEST(HIDDiscoveryInventory, GroupsInterfacesIntoKeyboardsInIdentityOrder) {
  const auto entry = [](KeyboardID id, std::uint64_t interface, std::string transport,
                        std::string product) {
    KeyboardSummary summary;
    summary.id = id;
    summary.product = std::move(product);
    summary.transport = std::move(transport);
    HIDInterfaceSummary only;
    only.id = interface;
    summary.interfaces.push_back(only);
    return summary;
  };
  // Entries are keyed by node text, and several entries may share one KeyboardID. keyboards()
  // merges entries that share an ID.
  HIDDiscoveryInventory<std::string> inventory;
  EXPECT_TRUE(inventory.keyboards().empty());

  const KeyboardID a{0x046A, 0x01E2, 0x100000};
  const KeyboardID b{0x046A, 0x01E2, 0x20000};
  const KeyboardID c{0x046A, 0x0100, 0x1};
  // Entries are added out of interface order on purpose; the merged keyboard lists interfaces by
  // ascending ID.
  inventory.entries["a2"] = entry(a, 0x2000, "USB", "from 0x2000");
  inventory.entries["a1"] = entry(a, 0x1000, "", "from 0x1000");
  inventory.entries["b1"] = entry(b, 0x3000, "?", "first b");
  inventory.entries["b2"] = entry(b, 0x4000, "", "second b");
  inventory.entries["c1"] = entry(c, 0x5000, "USB", "c");

  const auto list = inventory.keyboards();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, c);
  EXPECT_EQ(list[1].id, b);  // "…@00020000" sorts before "…@00100000"
  EXPECT_EQ(list[2].id, a);

  // Keyboard a takes its texts from interface 0x2000, the one with a transport, even though 0x1000
  // is lower.
  EXPECT_EQ(list[2].product, "from 0x2000");
  EXPECT_EQ(list[2].transport, "USB");
  ASSERT_EQ(list[2].interfaces.size(), 2u);
  EXPECT_EQ(list[2].interfaces[0].id, 0x1000u);
  EXPECT_EQ(list[2].interfaces[1].id, 0x2000u);

  // No transport anywhere: the lowest interface's texts, "?" read as empty.
  EXPECT_EQ(list[1].product, "first b");
  EXPECT_EQ(list[1].transport, "");
}
