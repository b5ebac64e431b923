/*
 * Checks HIDItemReader, which splits descriptor bytes into short items with sign-aware values and
 * skips long ones, and HIDReportLayout, which records for each top-level collection its usage
 * page, usage, and the input, output and feature bits per report ID. collectionSummary and
 * summaries() turn those bit counts into report sizes in bytes. Cases use the shared real-world
 * descriptors, hand-written walks, truncation at every length, saturating sizes and deep nesting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "HIDTestDescriptors.hpp"
#include "OrvaneCore/HID/HIDItemReader.hpp"
#include "OrvaneCore/HID/HIDReportLayout.hpp"

namespace orvane::hid_report_layout_tests {

using namespace orvane::testing;

namespace {

using Bits = std::map<std::uint8_t, std::int64_t>;
using Sizes = std::map<std::uint8_t, int>;
using Collection = HIDReportLayout::Collection;

// Saturation limits used below: bit totals stop at the int64 maximum, and byte sizes stop at the
// int maximum.
constexpr std::int64_t kMaxBits = std::numeric_limits<std::int64_t>::max();
constexpr int kMaxSize = std::numeric_limits<int>::max();

HIDReportLayout layout(const Bytes& bytes) { return HIDReportLayout(bytes); }

}  // namespace

// The bytes hold four items of one, two, four and zero data bytes. signedValue sign-extends from
// each item's own width, so 0x81 is -127 and 0x80000000 is the int32 minimum, while 0x7FFF stays
// positive and a zero-size item gives 0.
TEST(HIDItemReader, ReadsValuesAndSignsByWidth) {
  const Bytes bytes = {0x15, 0x81, 0x26, 0xFF, 0x7F, 0x17, 0x00, 0x00, 0x00, 0x80, 0xC0};
  HIDItemReader reader(bytes);
  const auto first = reader.next(), second = reader.next(), third = reader.next(),
             fourth = reader.next();
  ASSERT_TRUE(first && second && third && fourth);
  EXPECT_EQ(*first, (HIDItem{HIDItem::Type::global, 1, 1, 0x81}));
  EXPECT_EQ(first->signedValue(), -127);
  EXPECT_EQ(second->value, 0x7FFFu);
  EXPECT_EQ(second->signedValue(), 0x7FFF);
  EXPECT_EQ(third->value, 0x80000000u);
  EXPECT_EQ(third->signedValue(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(*fourth, (HIDItem{HIDItem::Type::main, 12, 0, 0}));
  EXPECT_EQ(fourth->signedValue(), 0);
  // After the last item, next keeps returning empty, not just once.
  EXPECT_FALSE(reader.next());
  EXPECT_FALSE(reader.next());
}

TEST(HIDItemReader, StopsAtCutItemsAndSkipsLongOnes) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t items;
  };
  const Case cases[] = {
      {"empty", {}, 0},
      {"four-byte item cut after three", {0xC0, 0x27, 0x01, 0x02, 0x03}, 1},
      {"long item skipped whole", {0xFE, 0x02, 0x10, 0xA1, 0x01, 0xC0}, 1},
      {"long item cut", {0xFE, 0x04, 0x10, 0xA1, 0x01, 0xC0}, 0},
      {"long item without size byte", {0xC0, 0xFE}, 1},
      {"long item of 255 data bytes cut", {0xFE, 0xFF, 0x00}, 0},
      {"cut stops for good", {0x05, 0x01, 0x09}, 1},
  };
  // A short item whose data runs past the end stops reading, and so does a long item with no
  // length byte or with a length past the end. A complete long item is skipped with all its data,
  // and reading goes on after it.
  for (const auto& c : cases) {
    HIDItemReader reader(c.bytes);
    std::size_t count = 0;
    while (reader.next()) ++count;
    EXPECT_EQ(count, c.items) << c.name;
  }
}

// Summary sizes are bits rounded up to bytes, plus one byte for a nonzero report ID. So ID 1's 64
// input bits give 9 bytes, ID 4's 120 bits give 16, and the vendor's 504 bits under ID 6 give 64.
TEST(HIDReportLayout, RealWorldDescriptors) {
  struct Case {
    const char* name;
    const Items* items;
    std::vector<Collection> collections;
    std::vector<HIDCollectionSummary> summaries;
  };
  const Case cases[] = {
      {"boot keyboard",
       &kBootKeyboard,
       {{0x01, 0x06, Bits{{0, 64}}, Bits{{0, 8}}, {}}},
       {{{0x01, 0x06}, Sizes{{0, 8}}, Sizes{{0, 1}}, {}}}},
      {"composite keyboard with report IDs",
       &kCompositeKeyboard,
       {{0x01, 0x06, Bits{{1, 64}, {4, 120}}, Bits{{1, 8}}, {}},
        {0x0C, 0x01, Bits{{2, 16}}, {}, {}},
        {0x01, 0x80, Bits{{3, 8}}, {}, {}}},
       {{{0x01, 0x06}, Sizes{{1, 9}, {4, 16}}, Sizes{{1, 2}}, {}},
        {{0x0C, 0x01}, Sizes{{2, 3}}, {}, {}},
        {{0x01, 0x80}, Sizes{{3, 2}}, {}, {}}}},
      {"vendor page, 64-byte reports",
       &kVendor64,
       {{0xFF1C, 0x01, Bits{{0, 512}}, Bits{{0, 512}}, {}}},
       {{{0xFF1C, 0x01}, Sizes{{0, 64}}, Sizes{{0, 64}}, {}}}},
      {"vendor page with report ID 6",
       &kVendorWithReportID,
       {{0xFF00, 0x01, Bits{{6, 504}}, Bits{{6, 504}}, Bits{{6, 504}}}},
       {{{0xFF00, 0x01}, Sizes{{6, 64}}, Sizes{{6, 64}}, Sizes{{6, 64}}}}},
  };
  for (const auto& c : cases) {
    const auto result = layout(flatten(*c.items));
    EXPECT_EQ(result.collections, c.collections) << c.name;
    EXPECT_EQ(result.summaries(), c.summaries) << c.name;
  }
}

// A cut anywhere inside an item gives what the items before it give.
TEST(HIDReportLayout, TruncationAtEveryLengthKeepsTheCompleteItems) {
  // lastBoundary tracks the largest item boundary not past the current length. Each cut must give
  // exactly the layout of that complete prefix.
  for (const Items* items :
       {&kBootKeyboard, &kCompositeKeyboard, &kVendor64, &kVendorWithReportID}) {
    const Bytes bytes = flatten(*items);
    const auto boundaries = itemBoundaries(*items);
    std::size_t lastBoundary = 0;
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
      if (std::find(boundaries.begin(), boundaries.end(), length) != boundaries.end()) {
        lastBoundary = length;
      }
      const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      const Bytes complete(bytes.begin(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(lastBoundary));
      EXPECT_EQ(layout(cut), layout(complete)) << "length " << length;
    }
  }
  // Cut just before the final End Collection, everything still counts.
  Bytes bytes = flatten(kBootKeyboard);
  // Removing only the final End Collection leaves the collection open, but no later items exist to
  // change its counts.
  bytes.pop_back();
  EXPECT_EQ(layout(bytes), layout(flatten(kBootKeyboard)));
}

// Items count for the current top-level collection: inputs before the first collection are
// ignored, and nested collections add to their top-level one. In the nested case, 9 bits are three
// 3-bit inputs, data and constant, spread across the levels. A collection takes the page in effect
// and the first usage given; a four-byte usage brings its own page.
TEST(HIDReportLayout, WalkRules) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<Collection> expected;
  };
  const Case cases[] = {
      {"empty descriptor", {}, {}},
      {"input before any collection is not counted",
       {0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x81, 0x02, 0xC0},
       {{0x01, 0x02, Bits{{0, 16}}, {}, {}}}},
      {"nested collections count for their top-level collection",
       {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x75, 0x01,
        0x95, 0x03, 0x81, 0x02, 0xA1, 0x02, 0x81, 0x02, 0xC0, 0xC0, 0x81, 0x01,
        0xC0, 0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0xB1, 0x02, 0xC0},
       {{0x01, 0x02, Bits{{0, 9}}, {}, {}}, {0x0C, 0x01, {}, {}, Bits{{0, 3}}}}},
      {"items after the last End Collection count for it",
       {0x09, 0x05, 0xA1, 0x01, 0xC0, 0x75, 0x04, 0x95, 0x01, 0x91, 0x02},
       {{0x00, 0x05, {}, Bits{{0, 4}}, {}}}},
      {"surplus End Collections do not go below depth 0",
       {0xC0, 0xC0, 0x09, 0x01, 0xA1, 0x01, 0xC0, 0xC0, 0x09, 0x02, 0xA1, 0x01, 0xC0},
       {{0x00, 0x01, {}, {}, {}}, {0x00, 0x02, {}, {}, {}}}},
      {"collection without usage takes the page and usage 0",
       {0x06, 0x1C, 0xFF, 0xA1, 0x01, 0xC0},
       {{0xFF1C, 0x00, {}, {}, {}}}},
      {"first of several usages; a 4-byte usage is extended",
       {0x05, 0x01, 0x0B, 0x01, 0x00, 0x0C, 0x00, 0x09, 0x06, 0xA1, 0x01, 0xC0},
       {{0x0C, 0x01, {}, {}, {}}}},
      {"usage page wider than 16 bits keeps its low half",
       {0x07, 0x07, 0x00, 0x01, 0x00, 0x09, 0x06, 0xA1, 0x01, 0xC0},
       {{0x07, 0x06, {}, {}, {}}}},
      {"main items before any collection clear the usages",
       {0x09, 0x06, 0x81, 0x02, 0xA1, 0x01, 0xC0},
       {{0x00, 0x00, {}, {}, {}}}},
      {"long item skipped whole, whatever it holds",
       {0x09, 0x06, 0xA1, 0x01, 0xFE, 0x04, 0x00, 0x85, 0x09, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01,
        0x81, 0x02, 0xC0},
       {{0x00, 0x06, Bits{{0, 8}}, {}, {}}}},
      {"push, report ID change and pop restore the earlier report ID",
       {0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x01, 0xA4,
        0x85, 0x02, 0x95, 0x02, 0x81, 0x02, 0xB4, 0x81, 0x02, 0xC0},
       {{0x00, 0x06, Bits{{1, 8}, {2, 16}}, {}, {}}}},
      {"pop on an empty stack changes nothing",
       {0x09, 0x06, 0xA1, 0x01, 0x85, 0x03, 0x75, 0x08, 0x95, 0x01, 0xB4, 0x81, 0x02, 0xC0},
       {{0x00, 0x06, Bits{{3, 8}}, {}, {}}}},
      {"constant items count like data items",
       {0x09, 0x06, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x03, 0xB1, 0x01, 0xC0},
       {{0x00, 0x06, Bits{{0, 16}}, {}, Bits{{0, 16}}}}},
      {"reserved main and global tags are ignored",
       {0x09, 0x06, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0xD1, 0x02, 0xC5, 0x01, 0x81, 0x02, 0xC0},
       {{0x00, 0x06, Bits{{0, 8}}, {}, {}}}},
  };
  // Push and pop save and restore the report ID along with the other globals, so the later input
  // returns to ID 1; a pop with nothing pushed keeps the current values.
  for (const auto& c : cases) {
    EXPECT_EQ(layout(c.bytes).collections, c.expected) << c.name;
  }
}

// 65535 × 255 = 16711425 bits round up to 2088929 bytes. 2^35 bits are 2^32 bytes, above the int
// maximum, so the size clamps. 0x7FFFFFFF × 8 bits are exactly kMaxSize bytes, and adding the ID
// byte still clamps to kMaxSize.
TEST(HIDReportLayout, HostileSizesSaturateWithoutAllocating) {
  struct Case {
    const char* name;
    Bytes bytes;
    Bits inputBits;
    Sizes inputSizes;
  };
  const Case cases[] = {
      {"65535 × 255",
       {0xA1, 0x01, 0x75, 0xFF, 0x96, 0xFF, 0xFF, 0x81, 0x02, 0xC0},
       Bits{{0, 16711425}},
       Sizes{{0, 2088929}}},
      {"largest size × largest count, twice, under an ID",
       {0xA1, 0x01, 0x85, 0x07, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81,
        0x02, 0x81, 0x02, 0xC0},
       Bits{{7, kMaxBits}},
       Sizes{{7, kMaxSize}}},
      {"bits that fit 64 bits but bytes no int",
       {0xA1, 0x01, 0x77, 0x00, 0x00, 0x00, 0x80, 0x95, 0x10, 0x81, 0x02, 0xC0},
       Bits{{0, std::int64_t{1} << 35}},
       Sizes{{0, kMaxSize}}},
      {"the largest int of bytes",
       {0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0x7F, 0x95, 0x08, 0x81, 0x02, 0xC0},
       Bits{{0, std::int64_t{kMaxSize} * 8}},
       Sizes{{0, kMaxSize}}},
      {"the largest int of bytes and the ID byte on top",
       {0xA1, 0x01, 0x85, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0x7F, 0x95, 0x08, 0x81, 0x02, 0xC0},
       Bits{{1, std::int64_t{kMaxSize} * 8}},
       Sizes{{1, kMaxSize}}},
  };
  for (const auto& c : cases) {
    const auto result = layout(c.bytes);
    ASSERT_EQ(result.collections.size(), 1u) << c.name;
    EXPECT_EQ(result.collections[0].inputBits, c.inputBits) << c.name;
    EXPECT_EQ(collectionSummary(result.collections[0]).inputReports, c.inputSizes) << c.name;
  }
}

// 2000 nested collections, each followed by a push, then matching pops and End Collections, still
// give one top-level collection with the single 8-bit input under ID 0.
TEST(HIDReportLayout, DeepNestingAndPushesStayLinear) {
  Bytes bytes = {0x09, 0x06};
  for (int i = 0; i < 2000; ++i) bytes.insert(bytes.end(), {0xA1, 0x00, 0xA4});
  bytes.insert(bytes.end(), {0x75, 0x08, 0x95, 0x01, 0x81, 0x02});
  for (int i = 0; i < 2000; ++i) bytes.insert(bytes.end(), {0xB4, 0xC0});
  const auto result = layout(bytes);
  ASSERT_EQ(result.collections.size(), 1u);
  EXPECT_EQ(result.collections[0].inputBits, (Bits{{0, 8}}));
}

// collection returns the first collection on the given page, or empty when none matches; the
// composite keyboard has two collections on page 0x01.
TEST(HIDReportLayout, CollectionByUsagePage) {
  const auto result = layout(flatten(kCompositeKeyboard));
  ASSERT_TRUE(result.collection(0x01));
  EXPECT_EQ(result.collection(0x01)->usage, 0x06);  // the first on the page
  ASSERT_TRUE(result.collection(0x0C));
  EXPECT_EQ(result.collection(0x0C)->inputBits, (Bits{{2, 16}}));
  EXPECT_FALSE(result.collection(0xFF1C));
}

// One byte is added for a nonzero ID even with no bits, so 0 bits under ID 4 give 1. 65 bits give
// 9 bytes, and 7 bits under ID 255 give 2.
TEST(HIDReportLayout, SummaryRoundsBitsUpToBytes) {
  struct Case {
    std::uint8_t reportID;
    std::int64_t bits;
    int size;
  };
  const Case cases[] = {{0, 0, 0},  {0, 1, 1}, {0, 64, 8}, {0, 65, 9},
                        {4, 64, 9}, {4, 0, 1}, {255, 7, 2}};
  for (const auto& c : cases) {
    Collection collection{0x01, 0x06, Bits{{c.reportID, c.bits}}, {}, {}};
    EXPECT_EQ(collectionSummary(collection).inputReports, (Sizes{{c.reportID, c.size}}))
        << int(c.reportID) << "/" << c.bits;
  }
}

}  // namespace orvane::hid_report_layout_tests
