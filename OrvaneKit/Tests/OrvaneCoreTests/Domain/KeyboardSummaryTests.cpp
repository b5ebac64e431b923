/*
 * Tests KeyboardSummary, a snapshot of a HID device and its interfaces, and how it resolves to a
 * catalog model. The helpers build interfaces whose usages sit either at top level or inside
 * collections. They also build summaries with a fixed vendor ID and a chosen product ID and
 * manufacturer. The tests cover spotting the vendor usage page, listing vendor interface IDs only
 * for known models, composing the display name, and field-by-field equality.
 */
#include <gtest/gtest.h>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"

namespace orvane::keyboard_summary_tests {

namespace {

HIDInterfaceSummary interface(std::uint64_t id, std::vector<HIDUsage> usages,
                              std::vector<HIDUsage> collectionUsages = {}) {
  // Both report sizes are 64, and there are no collections until the loop adds one per collection
  // usage.
  HIDInterfaceSummary result{id, std::move(usages), 64, 64, 0, {}};
  for (const auto& usage : collectionUsages) result.collections.push_back({usage, {}, {}, {}});
  return result;
}

KeyboardSummary summary(std::uint16_t productID, std::vector<HIDInterfaceSummary> interfaces,
                        std::string manufacturer = "ORVANE") {
  return KeyboardSummary{{0x046A, productID, 0x01000000},
                         "Product",
                         std::move(manufacturer),
                         std::nullopt,
                         "USB",
                         0x0100,
                         std::move(interfaces)};
}

constexpr HIDUsage kVendor{0xFF1C, 1};
constexpr HIDUsage kKeyboard{0x01, 6};

}  // namespace

TEST(KeyboardSummary, ExposesThroughUsagesOrCollections) {
  EXPECT_TRUE(interface(1, {kVendor}).exposes(0xFF1C));
  // A usage page counts whether it appears directly or as a collection usage.
  EXPECT_TRUE(interface(1, {kKeyboard}, {kVendor}).exposes(0xFF1C));
  EXPECT_FALSE(interface(1, {kKeyboard}, {kKeyboard}).exposes(0xFF1C));
  EXPECT_FALSE(interface(1, {}).exposes(0));
}

TEST(KeyboardSummary, VendorInterfacesNeedACatalogRow) {
  auto known = summary(0x01E2, {interface(4300, {kVendor}), interface(10, {kKeyboard}),
                                interface(4200, {}, {kVendor})});
  ASSERT_TRUE(known.model());
  EXPECT_EQ(known.model()->name, "QV TAROK 75");
  EXPECT_TRUE(known.hasVendorInterface());
  // IDs come back in ascending order, not interface order, and include the interface that exposes
  // the page only through a collection.
  EXPECT_EQ(known.vendorInterfaceIDs(), (std::vector<std::uint64_t>{4200, 4300}));

  auto unknown = summary(0x7777, {interface(1, {kVendor})});
  EXPECT_FALSE(unknown.model());
  // An unknown product ID means no model, and then no vendor interface is reported even though one
  // exposes the page.
  EXPECT_FALSE(unknown.hasVendorInterface());
  EXPECT_TRUE(unknown.vendorInterfaceIDs().empty());
  EXPECT_EQ(unknown.displayName(), "ORVANE Product");

  auto noVendor = summary(0x01E2, {interface(1, {kKeyboard})});
  EXPECT_FALSE(noVendor.hasVendorInterface());
}

TEST(KeyboardSummary, DisplayName) {
  struct Case {
    std::uint16_t productID;
    const char* manufacturer;
    const char* expected;
  };
  // For known IDs the catalog name replaces the product string, and the manufacturer prefix takes
  // the expected casing whatever case the device reports. An empty manufacturer drops the prefix.
  const Case cases[] = {
      {0x01E2, "ORVANE", "ORVANE QV TAROK 75"},
      {0x01DA, "ORVANE", "ORVANE VELKO QV 8.3 TKL Wireless"},
      {0x01DA, "orvane", "ORVANE VELKO QV 8.3 TKL Wireless"},
      {0x01E2, "", "QV TAROK 75"},
      {0x7777, "", "Product"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summary(c.productID, {}, c.manufacturer).displayName(), c.expected);
  }
}

TEST(KeyboardSummary, EqualityCoversEveryField) {
  auto a = summary(0x01E2, {interface(1, {kVendor})});
  auto b = a;
  EXPECT_EQ(a, b);
  b.releaseNumber = 0x0200;
  EXPECT_NE(a, b);
  b = a;
  b.interfaces[0].maxInputReportSize = 65;
  EXPECT_NE(a, b);
  b = a;
  b.interfaces[0].collections.push_back({kVendor, {{4, 64}}, {}, {}});
  auto c = b;
  // Even the size of an input report nested inside a collection takes part in equality.
  c.interfaces[0].collections[0].inputReports = {{4, 63}};
  EXPECT_NE(b, c);
}

}  // namespace orvane::keyboard_summary_tests
