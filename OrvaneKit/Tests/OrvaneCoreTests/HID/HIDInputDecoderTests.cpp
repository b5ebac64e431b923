/*
 * Checks that HIDInputDecoder, built from a report descriptor's bytes, lists the input fields it
 * will read and turns raw input reports into sets of pressed keyboard and consumer usages. The
 * shared descriptors from HIDTestDescriptors are flattened to bytes before each decoder is built.
 * The keys helper strips a decoded report down to its pressed set, so most cases compare keys
 * alone. Cases cover field layout, value-to-usage lookup, the sign rules for logical limits,
 * report IDs, short or oversized reports, saturating sizes and descriptors cut at every length.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "HIDTestDescriptors.hpp"
#include "OrvaneCore/HID/HIDInputDecoder.hpp"

namespace orvane::hid_input_decoder_tests {

using namespace orvane::testing;

namespace {

using Field = HIDInputDecoder::Field;
using Keys = std::unordered_set<HIDUsage>;

// Keyboard usages sit on page 0x07 and kVolumeUp on page 0x0C, matching the page halves of the
// 32-bit usage bounds in the expected fields below.
constexpr HIDUsage kA = HIDUsage::keyboard(0x04);
constexpr HIDUsage kB = HIDUsage::keyboard(0x05);
constexpr HIDUsage kC = HIDUsage::keyboard(0x06);
constexpr HIDUsage kEscape = HIDUsage::keyboard(0x29);
constexpr HIDUsage kLeftControl = HIDUsage::keyboard(0xE0);
constexpr HIDUsage kLeftShift = HIDUsage::keyboard(0xE1);
constexpr HIDUsage kRightGUI = HIDUsage::keyboard(0xE7);
constexpr HIDUsage kVolumeUp = HIDUsage::consumer(0xE9);

// Returns nullopt whenever decode fails, so a too-short report, an unknown ID or an ID with no key
// fields all compare equal to std::nullopt; the report ID carried in the decoded result is
// dropped.
std::optional<Keys> keys(const HIDInputDecoder& decoder, const Bytes& report) {
  const auto decoded = decoder.decode(report);
  if (!decoded) return std::nullopt;
  return decoded->pressed;
}

}  // namespace

// Each expected Field is compared whole, so any change to offsets, sizes, counts, usage bounds or
// logical limits fails here. In the boot keyboard the array starts at bit 16 because the 8
// modifier bits and a byte that yields no field come first; in the composite keyboard, offsets
// restart at 0 under each report ID.
TEST(HIDInputDecoder, FieldsOfRealWorldDescriptors) {
  struct Case {
    const char* name;
    const Items* items;
    bool usesReportIDs;
    std::vector<Field> fields;
    std::set<std::uint8_t> reportIDs;
  };
  const Case cases[] = {
      {"boot keyboard",
       &kBootKeyboard,
       false,
       {{0, 0, 1, 8, false, 0x07, {}, 0x000700E0, 0x000700E7, 0, 1},
        {0, 16, 8, 6, true, 0x07, {}, 0x00070000, 0x00070065, 0, 101}},
       {0}},
      {"composite keyboard",
       &kCompositeKeyboard,
       true,
       {{1, 0, 1, 8, false, 0x07, {}, 0x000700E0, 0x000700E7, 0, 1},
        {1, 16, 8, 6, true, 0x07, {}, 0x00070000, 0x000700FF, 0, 255},
        {4, 0, 1, 120, false, 0x07, {}, 0x00070000, 0x00070077, 0, 1},
        {2, 0, 16, 1, true, 0x0C, {}, 0x000C0000, 0x000C03FF, 0, 0x3FF}},
       {1, 2, 4}},
      {"vendor page, 64-byte reports", &kVendor64, false, {}, {}},
      {"vendor page with report ID", &kVendorWithReportID, true, {}, {}},
  };
  // reportIDs() follows the kept fields: the boot keyboard, without IDs, gives {0}, and the
  // composite keyboard's ID 3 is absent because none of its items became a field. Vendor-page
  // descriptors give no fields and so no IDs.
  for (const auto& c : cases) {
    const HIDInputDecoder decoder(flatten(*c.items));
    EXPECT_EQ(decoder.usesReportIDs, c.usesReportIDs) << c.name;
    EXPECT_EQ(decoder.fields, c.fields) << c.name;
    EXPECT_EQ(decoder.reportIDs(), c.reportIDs) << c.name;
  }
}

// A boot report is 8 bytes: byte 0 is a modifier bitmap where bit n is usage 0xE0 + n, and six
// array slots start at byte 2. Slot values above the logical maximum 101, and the values 1 to 3,
// yield no key, while the modifier bits are still read. So 0x81 gives Left Control and Right GUI
// even when every slot holds 0x01.
TEST(HIDInputDecoder, DecodesReports) {
  struct Case {
    const char* name;
    const Items* items;
    Bytes report;
    std::optional<Keys> expected;
  };
  // With report IDs, the first byte selects the fields and offsets count from the byte after it,
  // so ID 1 needs 9 bytes and 8 is too few. In the ID 4 bitmap, bit 1 of the first byte would be
  // usage 1 and yields nothing, while bit 1 of report byte 6 is element 41, usage 0x29. Consumer
  // values are 16-bit little-endian: 0xFF,0x03 is 0x3FF, the top of the range, and 0x00,0x04 is
  // 0x400, above it.
  const Case cases[] = {
      // Boot keyboard.
      {"letter and shift", &kBootKeyboard, {0x02, 0, 0x04, 0, 0, 0, 0, 0}, Keys{kA, kLeftShift}},
      {"nothing held", &kBootKeyboard, {0, 0, 0, 0, 0, 0, 0, 0}, Keys{}},
      {"six keys",
       &kBootKeyboard,
       {0, 0, 0x04, 0x05, 0x06, 0x29, 0x07, 0x65},
       Keys{kA, kB, kC, kEscape, HIDUsage::keyboard(0x07), HIDUsage::keyboard(0x65)}},
      {"modifier codes beyond the slots' logical maximum",
       &kBootKeyboard,
       {0, 0, 0xE0, 0xE1, 0, 0, 0, 0},
       Keys{}},
      {"roll-over leaves only the modifiers",
       &kBootKeyboard,
       {0x81, 0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
       Keys{kLeftControl, kRightGUI}},
      {"POST fail and undefined error are no keys",
       &kBootKeyboard,
       {0, 0, 0x02, 0x03, 0, 0, 0, 0},
       Keys{}},
      {"slot value above the logical maximum",
       &kBootKeyboard,
       {0, 0, 0x66, 0xFF, 0, 0, 0, 0},
       Keys{}},
      {"reserved byte is not read", &kBootKeyboard, {0, 0xFF, 0x05, 0, 0, 0, 0, 0}, Keys{kB}},
      {"longer report reads its fields",
       &kBootKeyboard,
       {0, 0, 0x04, 0, 0, 0, 0, 0, 0x05},
       Keys{kA}},
      {"one byte short", &kBootKeyboard, {0x02, 0, 0x04, 0, 0, 0, 0}, std::nullopt},
      {"empty report", &kBootKeyboard, {}, std::nullopt},
      // Composite keyboard with report IDs.
      {"keys under ID 1",
       &kCompositeKeyboard,
       {0x01, 0x02, 0, 0x04, 0, 0, 0, 0, 0},
       Keys{kA, kLeftShift}},
      {"array slot beyond the modifiers",
       &kCompositeKeyboard,
       {0x01, 0, 0, 0xE8, 0xE7, 0, 0, 0, 0},
       Keys{kRightGUI}},
      {"ID 1 one byte short", &kCompositeKeyboard, {0x01, 0x02, 0, 0x04, 0, 0, 0, 0}, std::nullopt},
      {"bitmap under ID 4",
       &kCompositeKeyboard,
       {0x04, 0x12, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       Keys{kA, kEscape}},
      {"last byte of the bitmap",
       &kCompositeKeyboard,
       {0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF},
       Keys{HIDUsage::keyboard(0x70), HIDUsage::keyboard(0x71), HIDUsage::keyboard(0x72),
            HIDUsage::keyboard(0x73), HIDUsage::keyboard(0x74), HIDUsage::keyboard(0x75),
            HIDUsage::keyboard(0x76), HIDUsage::keyboard(0x77)}},
      {"consumer volume up", &kCompositeKeyboard, {0x02, 0xE9, 0x00}, Keys{kVolumeUp}},
      {"consumer top of range",
       &kCompositeKeyboard,
       {0x02, 0xFF, 0x03},
       Keys{HIDUsage::consumer(0x3FF)}},
      {"consumer release", &kCompositeKeyboard, {0x02, 0x00, 0x00}, Keys{}},
      {"consumer above the logical maximum", &kCompositeKeyboard, {0x02, 0x00, 0x04}, Keys{}},
      {"consumer one byte short", &kCompositeKeyboard, {0x02, 0xE9}, std::nullopt},
      {"ID without key fields", &kCompositeKeyboard, {0x03, 0x01}, std::nullopt},
      {"unknown ID", &kCompositeKeyboard, {0x05, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
      {"empty report with IDs", &kCompositeKeyboard, {}, std::nullopt},
      // Vendor interface.
      {"vendor report", &kVendor64, Bytes(64, 0x04), std::nullopt},
  };
  // A fresh decoder is built for each case from the flattened descriptor, so no state carries
  // between cases.
  for (const auto& c : cases) {
    EXPECT_EQ(keys(HIDInputDecoder(flatten(*c.items)), c.report), c.expected) << c.name;
  }
}

// decode also returns the report ID: the leading byte when the descriptor uses IDs, and 0 for the
// boot keyboard, which has none.
TEST(HIDInputDecoder, ReportsTheReportID) {
  const HIDInputDecoder decoder(flatten(kCompositeKeyboard));
  const Bytes report = {0x02, 0xE9, 0x00};
  EXPECT_EQ(decoder.decode(report), (HIDInputDecoder::DecodedReport{2, Keys{kVolumeUp}}));
  const HIDInputDecoder boot(flatten(kBootKeyboard));
  const Bytes bootReport(8, 0);
  EXPECT_EQ(boot.decode(bootReport), (HIDInputDecoder::DecodedReport{0, Keys{}}));
}

// Decoders here are built straight from hand-written descriptor bytes, without the shared
// descriptors or flatten.
TEST(HIDInputDecoder, UsageLookup) {
  struct Case {
    const char* name;
    Bytes descriptor;
    Bytes report;
    std::optional<Keys> expected;
  };
  // Three usages, five one-bit elements: elements 3 and 4 reuse the last usage.
  const Bytes threeUsages = {0x05, 0x07, 0x09, 0x04, 0x09, 0x05, 0x09, 0x06, 0x15,
                             0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x05, 0x81, 0x02};
  // A consumer array of listed usages whose logical range starts at 1.
  const Bytes listedArray = {0x05, 0x0C, 0x09, 0xE9, 0x09, 0xEA, 0x09, 0xE2, 0x15,
                             0x01, 0x25, 0x07, 0x75, 0x04, 0x95, 0x02, 0x81, 0x00};
  // Variable field on a range narrower than its elements.
  const Bytes shortRange = {0x05, 0x07, 0x19, 0x04, 0x29, 0x05, 0x15, 0x00,
                            0x25, 0x01, 0x75, 0x01, 0x95, 0x04, 0x81, 0x02};
  // A 32-bit array whose index would carry past 32 bits onto a consumer key.
  const Bytes carry = {0x17, 0x00, 0x00, 0x00, 0x80, 0x27, 0xFF, 0xFF, 0xFF, 0x7F, 0x1B,
                       0x05, 0x00, 0x0C, 0x00, 0x75, 0x20, 0x95, 0x01, 0x81, 0x00};
  // Multi-bit variable elements count as held when not 0.
  const Bytes wideVariable = {0x05, 0x07, 0x19, 0x04, 0x29, 0x05, 0x15, 0x00,
                              0x25, 0x03, 0x75, 0x04, 0x95, 0x02, 0x81, 0x02};
  // Variable elements map to usages in order: 0x18 sets elements 3 and 4, which both give kC, and
  // a usage range narrower than the elements drops the extras, so 0x0F gives only kA and kB. In
  // listedArray, each 4-bit slot indexes the usage list by value minus the logical minimum 1. 0x21
  // holds 1 and 2, giving the first and second usages; 0 falls below the minimum; 5 indexes past
  // the three usages.
  const Case cases[] = {
      {"elements 3 and 4 map to the third usage", threeUsages, {0x18}, Keys{kC}},
      {"first element", threeUsages, {0x01}, Keys{kA}},
      {"all elements", threeUsages, {0x1F}, Keys{kA, kB, kC}},
      {"index is value minus logical minimum",
       listedArray,
       {0x21},
       Keys{HIDUsage::consumer(0xE9), HIDUsage::consumer(0xEA)}},
      {"third listed usage", listedArray, {0x03}, Keys{HIDUsage::consumer(0xE2)}},
      {"below the logical minimum", listedArray, {0x00}, Keys{}},
      {"index past the listed usages", listedArray, {0x55}, Keys{}},
      {"element past the usage maximum", shortRange, {0x0F}, Keys{kA, kB}},
      {"index carrying past 32 bits is skipped", carry, {0xFF, 0xFF, 0xFF, 0x7F}, Keys{}},
      {"value above a signed logical maximum", carry, {0x00, 0x00, 0x00, 0x80}, Keys{}},
      {"multi-bit variable elements", wideVariable, {0x20}, Keys{kB}},
  };
  // In wideVariable, 0x20 leaves the first 4-bit element at 0 and sets the second to 2, so only kB
  // counts as held.
  for (const auto& c : cases) {
    EXPECT_EQ(keys(HIDInputDecoder(c.descriptor), c.report), c.expected) << c.name;
  }
}

// When the logical minimum in effect is negative, the maximum is sign-extended by its width, so
// 0xFF after -1 stays -1 rather than 255. Only the minimum already read matters: with the maximum
// first, 0xFF is 255 even though -127 follows.
TEST(HIDInputDecoder, LogicalMaximumReadsUnsignedAfterANonNegativeMinimum) {
  struct Case {
    const char* name;
    Bytes globals;
    std::int64_t min;
    std::int64_t max;
  };
  const Case cases[] = {
      {"one byte 0xFF after 0", {0x15, 0x00, 0x25, 0xFF}, 0, 255},
      {"one byte 0xFF after -1", {0x15, 0xFF, 0x25, 0xFF}, -1, -1},
      {"two bytes 0xFFFF after 0", {0x15, 0x00, 0x26, 0xFF, 0xFF}, 0, 65535},
      {"four bytes after 0", {0x15, 0x00, 0x27, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 4294967295},
      {"-128 after -128", {0x15, 0x80, 0x25, 0x80}, -128, -128},
      {"minimum read after the maximum does not change it", {0x25, 0xFF, 0x15, 0x81}, -127, 255},
      {"empty items are 0", {0x14, 0x24}, 0, 0},
  };
  // Each case's globals sit between a fixed prefix and one input item, so the decoder yields
  // exactly one field to inspect.
  for (const auto& c : cases) {
    Bytes descriptor = {0x05, 0x07, 0x75, 0x08, 0x95, 0x01};
    descriptor.insert(descriptor.end(), c.globals.begin(), c.globals.end());
    descriptor.insert(descriptor.end(), {0x81, 0x00});
    const HIDInputDecoder decoder(descriptor);
    ASSERT_EQ(decoder.fields.size(), 1u) << c.name;
    EXPECT_EQ(decoder.fields[0].logicalMin, c.min) << c.name;
    EXPECT_EQ(decoder.fields[0].logicalMax, c.max) << c.name;
  }
}

// Every input item advances the bit offset of its report ID, even when it yields no field.
// Constant and relative items leave the kept field at bit 16, a 3-bit field on another page leaves
// the keyboard field at bit 3, and the dropped 33-bit item puts the 32-bit field at bit 33. Output
// and feature items add no input bits. Each ID keeps its own running offset, so the second ID 1
// input starts at bit 16.
TEST(HIDInputDecoder, FieldWalk) {
  struct Case {
    const char* name;
    Bytes descriptor;
    bool usesReportIDs;
    std::vector<Field> fields;
  };
  const Case cases[] = {
      {"constant and relative items take bits but are no fields",
       {0x05, 0x07, 0x75, 0x08, 0x95, 0x01, 0x81, 0x01, 0x81, 0x06, 0x81, 0x00},
       false,
       {{0, 16, 8, 1, true, 0x07, {}, 0, 0, 0, 0}}},
      {"fields of other pages are dropped after taking their bits",
       {0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x05, 0x07, 0x09,
        0xE0, 0x81, 0x02},
       false,
       {{0, 3, 1, 3, false, 0x07, {0x000700E0}, 0, 0, 0, 0}}},
      {"output and feature items take no input bits and clear the usages",
       {0x05, 0x07, 0x75, 0x08, 0x95, 0x01, 0x09, 0x04, 0x91, 0x02, 0x09, 0x05, 0xB1, 0x02, 0x81,
        0x02},
       false,
       {{0, 0, 8, 1, false, 0x07, {}, 0, 0, 0, 0}}},
      {"sizes 0 and 33 are dropped, 32 kept",
       {0x05, 0x07, 0x95, 0x01, 0x75, 0x00, 0x81, 0x00, 0x75, 0x21, 0x81, 0x00, 0x75, 0x20, 0x81,
        0x00},
       false,
       {{0, 33, 32, 1, true, 0x07, {}, 0, 0, 0, 0}}},
      {"page from the first usage before the usage minimum and the usage page",
       {0x05, 0x01, 0x1B, 0x00, 0x00, 0x0C, 0x00, 0x0B, 0x04, 0x00, 0x07, 0x00, 0x75,
        0x01, 0x95, 0x01, 0x81, 0x02, 0x1B, 0x00, 0x00, 0x0C, 0x00, 0x81, 0x02},
       false,
       {{0, 0, 1, 1, false, 0x07, {0x00070004}, 0x000C0000, 0, 0, 0},
        {0, 1, 1, 1, false, 0x0C, {}, 0x000C0000, 0, 0, 0}}},
      {"each report ID has its own offsets",
       {0x05, 0x07, 0x75, 0x08, 0x95, 0x02, 0x85, 0x01, 0x81, 0x00, 0x85, 0x02, 0x81, 0x00, 0x85,
        0x01, 0x81, 0x00},
       true,
       {{1, 0, 8, 2, true, 0x07, {}, 0, 0, 0, 0},
        {2, 0, 8, 2, true, 0x07, {}, 0, 0, 0, 0},
        {1, 16, 8, 2, true, 0x07, {}, 0, 0, 0, 0}}},
      {"pop restores all six globals",
       {0x05, 0x07, 0x15, 0x00, 0x25, 0x65, 0x75, 0x08, 0x95, 0x06, 0x85, 0x01, 0xA4, 0x05, 0x0C,
        0x15, 0x01, 0x26, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x01, 0x85, 0x02, 0xB4, 0x81, 0x00},
       true,
       {{1, 0, 8, 6, true, 0x07, {}, 0, 0, 0, 101}}},
      {"a report ID item after the fields still marks IDs in use",
       {0x05, 0x07, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00, 0x85, 0x03},
       true,
       {{0, 0, 8, 1, true, 0x07, {}, 0, 0, 0, 0}}},
      {"long items are skipped whole",
       {0x05, 0x07, 0x75, 0x08, 0x95, 0x01, 0xFE, 0x02, 0x00, 0x81, 0x00, 0x81, 0x00},
       false,
       {{0, 0, 8, 1, true, 0x07, {}, 0, 0, 0, 0}}},
  };
  // usesReportIDs is set by any report ID item, even one after the last field, whose field still
  // carries ID 0. Long items are skipped whole, so their data bytes are never read as items.
  for (const auto& c : cases) {
    const HIDInputDecoder decoder(c.descriptor);
    EXPECT_EQ(decoder.usesReportIDs, c.usesReportIDs) << c.name;
    EXPECT_EQ(decoder.fields, c.fields) << c.name;
  }
}

// Sizes here run to billions of elements or bits. The expectations pin the stored count, exact or
// saturated bit offsets, and nullopt whenever a report is too short to reach a field.
TEST(HIDInputDecoder, HostileSizesNeitherAllocateNorRead) {
  constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int64_t>::max();
  // Six billion 8-bit slots.
  const Bytes hugeCount = {0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x15, 0x00, 0x25, 0x65,
                           0x75, 0x08, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x00};
  // A constant item of (2^32 − 1)² bits pushes the key field past every offset.
  const Bytes hugePadding = {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81,
                             0x01, 0x81, 0x01, 0x05, 0x07, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00};
  // 65535 × 255 bits of a vendor field before a one-byte key slot.
  const Bytes wideVendor = {0x06, 0x00, 0xFF, 0x75, 0xFF, 0x96, 0xFF, 0xFF, 0x81, 0x02, 0x05, 0x07,
                            0x19, 0x00, 0x29, 0x65, 0x25, 0x65, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00};
  // A bitmap whose usage range spans every 32-bit usage.
  const Bytes wideRange = {0x05, 0x07, 0x19, 0x00, 0x2B, 0xFF, 0xFF, 0xFF, 0xFF,
                           0x25, 0x01, 0x75, 0x01, 0x96, 0x00, 0x10, 0x81, 0x02};

  // The count keeps its full 32-bit value; at one byte per slot the field needs far more than 4096
  // bytes, so decoding fails.
  const HIDInputDecoder count(hugeCount);
  ASSERT_EQ(count.fields.size(), 1u);
  EXPECT_EQ(count.fields[0].count, 4294967295);
  EXPECT_EQ(keys(count, Bytes(4096, 0x04)), std::nullopt);

  // (2^32 − 1)² is about 1.8 × 10^19, beyond the int64 maximum of about 9.2 × 10^18, so the offset
  // saturates at kMaxOffset and no report can reach the key slot.
  const HIDInputDecoder padding(hugePadding);
  ASSERT_EQ(padding.fields.size(), 1u);
  EXPECT_EQ(padding.fields[0].bitOffset, kMaxOffset);
  EXPECT_EQ(keys(padding, Bytes(64, 0x04)), std::nullopt);

  // The vendor field is no field but takes its bits: 65535 × 255 = 16711425 = 8 × 2088928 + 1. The
  // key slot therefore starts at bit 1 of byte 2088928, the last byte of longReport, and needs one
  // byte more, which push_back supplies.
  const HIDInputDecoder vendor(wideVendor);
  ASSERT_EQ(vendor.fields.size(), 1u);
  EXPECT_EQ(vendor.fields[0].bitOffset, 16711425);
  EXPECT_EQ(keys(vendor, Bytes(64, 0x04)), std::nullopt);
  Bytes longReport(2088929, 0);  // the vendor field ends in the middle of this byte
  longReport.back() = 0x08;      // bit 0 ends it; bits 1–7 start the key slot: value 4
  longReport.push_back(0x00);
  EXPECT_EQ(keys(vendor, longReport), (Keys{HIDUsage::keyboard(0x04)}));

  // The range is never walked usage by usage. Bit 4 of byte 0 gives kA, and the high bit of the
  // last byte adds nothing.
  const HIDInputDecoder range(wideRange);
  ASSERT_EQ(range.fields.size(), 1u);
  Bytes bitmap(512, 0);
  bitmap[0] = 0x10;
  bitmap[511] = 0x80;  // usage 4095 is no key
  EXPECT_EQ(keys(range, bitmap), (Keys{kA}));
}

// The fields of a cut descriptor are the fields of the items before the cut,
// and its decoder reads no more than the whole descriptor's would.
TEST(HIDInputDecoder, TruncationAtEveryLength) {
  struct Case {
    const Items* items;
    Bytes report;
  };
  const Case cases[] = {
      {&kBootKeyboard, {0x02, 0, 0x04, 0x05, 0, 0, 0, 0}},
      {&kCompositeKeyboard, {0x01, 0x02, 0, 0x04, 0x05, 0, 0, 0, 0}},
      {&kCompositeKeyboard, {0x02, 0xE9, 0x00}},
      {&kVendor64, Bytes(64, 0x04)},
      {&kVendorWithReportID, Bytes(64, 0x06)},
  };
  for (const auto& c : cases) {
    const Bytes bytes = flatten(*c.items);
    const HIDInputDecoder whole(bytes);
    const auto wholeKeys = keys(whole, c.report);
    // Every prefix length from 0 to the full size is tried, including cuts inside an item.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
      const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      const HIDInputDecoder decoder(cut);
      ASSERT_LE(decoder.fields.size(), whole.fields.size()) << length;
      EXPECT_TRUE(std::equal(decoder.fields.begin(), decoder.fields.end(), whole.fields.begin()))
          << length;
      // A cut descriptor may lose report ID items, but it never uses IDs when the whole descriptor
      // does not.
      EXPECT_TRUE(!decoder.usesReportIDs || whole.usesReportIDs) << length;
      const auto cutKeys = keys(decoder, c.report);
      // The subset check applies only when both decoders accept the report; either one may return
      // nullopt on its own.
      if (cutKeys && wholeKeys) {
        for (const auto& key : *cutKeys) EXPECT_TRUE(wholeKeys->contains(key)) << length;
      }
    }
  }
}

}  // namespace orvane::hid_input_decoder_tests
