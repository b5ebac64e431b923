/*
 * Runs every built-in keyboard layout through the same parameterised checks against a table of
 * expected names, key counts and extents. Key labels and usages must come from the shared
 * KeyNumbering except where kRelabels says otherwise, and keys must not overlap except as
 * kOverlaps allows. Layouts that share a key-set tag must share one key list object while staying
 * unequal as layouts. Further tables pin exact key rectangles, keys that are absent, and usage
 * lookups, and a final test checks that concurrent first reads build each layout once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OrvaneCore/Layouts/KeyNumbering.hpp"
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"

using namespace orvane;

namespace {

using Getter = const KeyboardLayout& (*)();

// One row of expectations per built-in layout; the getter is called afresh by each test rather
// than cached here.
struct LayoutCase {
  // Used as the gtest parameter name and in failure messages, so it must be unique and contain
  // only letters and digits.
  const char* constant;
  Getter get;
  const char* name;
  std::size_t keyCount;
  double width;
  double height;
  // The number of keys that carry a HID usage; the gap from keyCount is the number of keys without
  // one, for example 101 − 97 = 4 for tarok99.
  std::size_t usageKeyCount;
  const char* keySet;  // layouts with the same tag share one key list
};

// Each entry lists the constant, its getter, its name, its key count, its width and height, its
// usage-key count and its key-set tag, in the field order of LayoutCase.
const LayoutCase kLayouts[] = {
    {"qvBoard80TKLRGB", &KeyboardLayout::qvBoard80TKLRGB, "QV BOARD 8.0 TKL RGB (US)", 87, 670, 227,
     86, "8.0 TKL"},
    {"qvBoard80TKLBLCCF", &KeyboardLayout::qvBoard80TKLBLCCF, "QV BOARD 8.0 TKL BL (CCF) (US)", 87,
     670, 227, 86, "8.0 TKL"},
    {"qvBoard30SFLNBL", &KeyboardLayout::qvBoard30SFLNBL, "DU VADIR 3.0I VE VID (US)", 109, 724,
     198, 107, "3.0S FL"},
    {"qvBoard30SFLRGB", &KeyboardLayout::qvBoard30SFLRGB, "VE DARUV 3.0I RE ZOV (US)", 109, 724,
     198, 107, "3.0S FL"},
    {"qvBoard30SFLRGBKR", &KeyboardLayout::qvBoard30SFLRGBKR, "VE DARUV 3.0I RE ZOV (KR) (US)", 109,
     724, 198, 107, "3.0S FL"},
    {"qvBoard10TKLBL", &KeyboardLayout::qvBoard10TKLBL, "QV BOARD 1.0 TKL BL (US)", 87, 660, 224,
     86, "1.0 TKL"},
    {"qvBoard10TKLBLCCF", &KeyboardLayout::qvBoard10TKLBLCCF, "QV BOARD 1.0 TKL BL (CCF) (US)", 87,
     660, 224, 86, "1.0 TKL"},
    {"qvBoard10TKLNBLCCF", &KeyboardLayout::qvBoard10TKLNBLCCF, "QV BOARD 1.0 TKL NBL (CCF) (US)",
     87, 660, 224, 86, "1.0 TKL"},
    {"qvBoard10TKLRGB", &KeyboardLayout::qvBoard10TKLRGB, "QV BOARD 1.0 TKL RGB (US)", 87, 660, 224,
     86, "1.0 TKL"},
    {"qvBoard100FLRGB", &KeyboardLayout::qvBoard100FLRGB, "QV BOARD 10.0 FL RGB (US)", 109, 714,
     195, 107, "10.0 FL"},
    {"r453000STKLNBL", &KeyboardLayout::r453000STKLNBL, "R45-3000S TKL NBL (US)", 88, 672, 228, 86,
     "R45 TKL"},
    {"r453000STKLNBLKR", &KeyboardLayout::r453000STKLNBLKR, "R45-3000S TKL NBL (KR) (US)", 88, 672,
     228, 86, "R45 TKL"},
    {"r453000STKLRGB", &KeyboardLayout::r453000STKLRGB, "R45-3000S TKL RGB (US)", 88, 672, 228, 86,
     "R45 TKL"},
    {"qvBoard20SFLRGB", &KeyboardLayout::qvBoard20SFLRGB, "QV BOARD 2.0S FL RGB (US)", 109, 708,
     190, 107, "2.0S FL RGB"},
    {"qvBoard10FLRGB", &KeyboardLayout::qvBoard10FLRGB, "QV BOARD 1.0 FL RGB (US)", 108, 678, 186,
     106, "1.0 FL"},
    {"qvBoard10FLNBL", &KeyboardLayout::qvBoard10FLNBL, "QV BOARD 1.0 FL NBL (US)", 108, 678, 186,
     106, "1.0 FL"},
    {"qvBoard10FLBL", &KeyboardLayout::qvBoard10FLBL, "QV BOARD 1.0 FL BL (US)", 108, 678, 186, 106,
     "1.0 FL"},
    {"qwBoard30FLRGB", &KeyboardLayout::qwBoard30FLRGB, "QW BOARD 3.0 FL RGB (US)", 109, 716, 196,
     107, "QW 3.0 FL"},
    {"qvBoard30SFLRGBWireless", &KeyboardLayout::qvBoard30SFLRGBWireless,
     "VE DARUV 3.0I RE ZOV Wireless (US)", 109, 724, 198, 107, "3.0S Wireless"},
    {"qvBoard30SWirelessCritter", &KeyboardLayout::qvBoard30SWirelessCritter,
     "QV BOARD 3.0S Wireless Critter (US)", 109, 724, 198, 107, "3.0S Wireless"},
    {"qvBoard30SWirelessEmberwing", &KeyboardLayout::qvBoard30SWirelessEmberwing,
     "QV BOARD 3.0S Wireless Emberwing (US)", 109, 724, 198, 107, "3.0S Wireless"},
    {"r453000SFSRGB", &KeyboardLayout::r453000SFSRGB, "R45-3000S FS RGB (US)", 109, 716, 195, 107,
     "R45 FS"},
    {"qvBoard82TKLRGBWireless", &KeyboardLayout::qvBoard82TKLRGBWireless,
     "QV BOARD 8.2 TKL RGB Wireless (US)", 87, 734, 247, 86, "8.2 TKL"},
    {"qvBoard82LumeTKLRGBWireless", &KeyboardLayout::qvBoard82LumeTKLRGBWireless,
     "QV BOARD 8.2 Lume TKL RGB Wireless (US)", 87, 734, 247, 86, "8.2 TKL"},
    {"qvBoard30STKLRGB", &KeyboardLayout::qvBoard30STKLRGB, "QV BOARD 3.0S TKL RGB (US)", 88, 742,
     249, 86, "3.0S TKL"},
    {"qvBoard30STKLNBL", &KeyboardLayout::qvBoard30STKLNBL, "QV BOARD 3.0S TKL NBL (US)", 88, 742,
     249, 86, "3.0S TKL"},
    {"qvBoard20SFLRGB2", &KeyboardLayout::qvBoard20SFLRGB2, "QV BOARD 2.0S FL RGB (US)", 109, 740,
     205, 107, "2.0S FL RGB2"},
    {"qvLP21CompactWireless", &KeyboardLayout::qvLP21CompactWireless,
     "QV-LP 2.1 Compact Wireless (US)", 68, 740, 230, 67, "QV-LP"},
    {"qvLP61CompactWireless", &KeyboardLayout::qvLP61CompactWireless,
     "QV-LP 6.1 Compact Wireless (US)", 68, 740, 230, 67, "QV-LP"},
    {"qvBoard11TKLNBL", &KeyboardLayout::qvBoard11TKLNBL, "QV BOARD 1.1 TKL NBL (US)", 87, 727, 243,
     86, "1.1 TKL NBL"},
    {"qvBoard11TKLRGB", &KeyboardLayout::qvBoard11TKLRGB, "QV BOARD 1.1 TKL RGB (US)", 87, 706, 237,
     86, "1.1 TKL RGB"},
    {"qvBoard31FLRGB", &KeyboardLayout::qvBoard31FLRGB, "QV BOARD 3.1 FL RGB (US)", 108, 803, 220,
     107, "3.1 FL"},
    {"qvBoard20FLNBLWireless", &KeyboardLayout::qvBoard20FLNBLWireless,
     "QV BOARD 2.0 FL NBL Wireless (US)", 109, 751, 207, 107, "2.0 FL Wireless"},
    {"qv83TKLWireless", &KeyboardLayout::qv83TKLWireless, "QV 8.3 TKL Wireless (US)", 87, 693, 276,
     86, "8.3 TKL"},
    {"qv83ProTKLWireless", &KeyboardLayout::qv83ProTKLWireless, "QV 8.3 Pro TKL Wireless (US)", 87,
     693, 276, 86, "8.3 TKL"},
    {"tarok75Critter", &KeyboardLayout::tarok75Critter, "TAROK 75 Critter (US)", 84, 582, 267, 83,
     "TAROK 75"},
    {"tarok75", &KeyboardLayout::tarok75, "TAROK 75 (US)", 84, 582, 267, 83, "TAROK 75"},
    {"tarok98", &KeyboardLayout::tarok98, "TAROK 98 (US)", 98, 709, 277, 97, "TAROK 98"},
    {"qv101Wireless", &KeyboardLayout::qv101Wireless, "QV 10.1 Wireless (US)", 104, 878, 240, 103,
     "QV 10.1"},
    {"tarok99", &KeyboardLayout::tarok99, "TAROK 99 (US)", 101, 794, 351, 97, "TAROK 99"},
    {"qvBoard20SFLNBL", &KeyboardLayout::qvBoard20SFLNBL, "QV BOARD 2.0S FL NBL (US)", 109, 702,
     188, 107, "2.0S FL NBL"},
    {"t63wPro", &KeyboardLayout::t63wPro, "T63W Pro (US)", 76, 652, 259, 75, "T63W Pro"},
};

// Keys whose label or usage differs from the shared key numbering, by key set.
struct Relabel {
  // Key number as used by KeyNumbering and by KeyCap::id.
  std::int64_t id;
  const char* label;
  // nullopt here means the key must have no usage, not that the usage is left unchecked.
  std::optional<HIDUsage> usage;
};
// Keyed by key-set tag, so every layout sharing a tag must carry the same relabels.
const std::map<std::string, std::vector<Relabel>> kRelabels = {
    {"3.0S FL", {{16, "GM", std::nullopt}}},
    {"2.0S FL RGB2",
     {{18, "\U0001F509", HIDUsage::consumer(0xEA)},
      {19, "\U0001F507", HIDUsage::consumer(0xE2)},
      {20, "\U0001F50A", HIDUsage::consumer(0xE9)}}},
};

// The only keys that overlap: two pairs of the TAROK 98, by one point each.
const std::map<std::string, std::set<std::pair<std::int64_t, std::int64_t>>> kOverlaps = {
    {"TAROK 98", {{109, 110}, {114, 115}}},
};

// Uses strict comparisons, so rectangles that only touch do not count: a key at x 0 and width 10
// next to one at x 10 gives 10 < 10, which is false. A one-point overlap, such as tarok98 key 109
// ending at 362 + 37 = 399 while key 110 starts at 398, does count.
bool overlap(const KeyCap& a, const KeyCap& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Fixture for the parameterised tests below, instantiated once per kLayouts entry.
class BuiltInLayout : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(BuiltInLayout, NameCountAndExtent) {
  const LayoutCase& c = GetParam();
  const KeyboardLayout& layout = c.get();
  EXPECT_EQ(layout.name(), c.name);
  EXPECT_EQ(layout.keys().size(), c.keyCount);
  EXPECT_EQ(layout.width(), c.width);
  EXPECT_EQ(layout.height(), c.height);
  // usageKeys() must drop exactly the keys that have no usage, so its size is checked separately
  // from keys().
  EXPECT_EQ(layout.usageKeys().size(), c.usageKeyCount);
}

TEST_P(BuiltInLayout, KeysAreWellFormed) {
  const LayoutCase& c = GetParam();
  const KeyboardLayout& layout = c.get();
  // A large starting value so that the first key sets each minimum; an empty layout would leave it
  // in place and fail the origin checks below.
  double minX = 1e9, minY = 1e9;
  std::set<std::int64_t> ids;
  std::set<std::pair<std::uint16_t, std::uint16_t>> usages;
  for (const KeyCap& key : layout.keys()) {
    SCOPED_TRACE(key.id);
    EXPECT_TRUE(ids.insert(key.id).second) << "duplicate key number";
    if (key.usage) {
      // Usages must be unique within a layout, which is what lets a lookup by usage identify a
      // single key.
      EXPECT_TRUE(usages.insert({key.usage->page, key.usage->usage}).second) << "duplicate usage";
      // Only keyboard page 0x07 and consumer page 0x0C are allowed.
      EXPECT_TRUE(key.usage->page == 0x07 || key.usage->page == 0x0C);
    }
    EXPECT_GT(key.width, 0);
    EXPECT_GT(key.height, 0);
    for (double v : {key.x, key.y, key.width, key.height}) {
      // Every coordinate and size must be a whole number.
      EXPECT_EQ(v, std::floor(v));
    }
    minX = std::min(minX, key.x);
    minY = std::min(minY, key.y);
  }
  // The top-left key corner must sit at the origin, so width() and height(), which are the largest
  // right and bottom edges, equal the drawn extent.
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(minY, 0);
  EXPECT_TRUE(std::string_view(c.name).ends_with(" (US)"));
}

TEST_P(BuiltInLayout, LabelsFollowTheKeyNumbering) {
  const LayoutCase& c = GetParam();
  // A fresh copy per layout, so erasing entries as they are matched only affects this run.
  std::map<std::int64_t, Relabel> relabels;
  if (auto it = kRelabels.find(c.keySet); it != kRelabels.end()) {
    for (const Relabel& r : it->second) {
      relabels.emplace(r.id, r);
    }
  }
  for (const KeyCap& key : c.get().keys()) {
    SCOPED_TRACE(key.id);
    if (auto r = relabels.find(key.id); r != relabels.end()) {
      EXPECT_EQ(key.label, r->second.label);
      EXPECT_EQ(key.usage, r->second.usage);
      // Erasing marks the relabel as used; any entry left at the end names a key this layout
      // lacks.
      relabels.erase(r);
      continue;
    }
    auto entry = KeyNumbering::entry(key.id);
    // ASSERT rather than EXPECT, because dereferencing entry below would be invalid for a number
    // outside the numbering.
    ASSERT_TRUE(entry);
    EXPECT_EQ(key.label, entry->label);
    EXPECT_EQ(key.usage, entry->usage);
  }
  // Catches a relabel whose key number does not occur in this layout.
  EXPECT_TRUE(relabels.empty()) << "relabelled key missing";
}

TEST_P(BuiltInLayout, OnlyKnownOverlaps) {
  const LayoutCase& c = GetParam();
  std::set<std::pair<std::int64_t, std::int64_t>> found;
  const auto& keys = c.get().keys();
  // Checks every unordered pair once, which is quadratic in the key count.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      if (overlap(keys[i], keys[j])) {
        // minmax normalises the pair to (smaller id, larger id), matching how kOverlaps stores its
        // pairs, whatever order the keys appear in.
        found.insert(std::minmax(keys[i].id, keys[j].id));
      }
    }
  }
  // Key sets without an entry must have no overlaps at all.
  auto expected = kOverlaps.contains(c.keySet) ? kOverlaps.at(c.keySet)
                                               : std::set<std::pair<std::int64_t, std::int64_t>>{};
  EXPECT_EQ(found, expected);
}

TEST_P(BuiltInLayout, LookupsFindEveryKey) {
  const LayoutCase& c = GetParam();
  const KeyboardLayout& layout = c.get();
  for (const KeyCap& key : layout.keys()) {
    // Round trip from a key to its own number; this relies on the uniqueness of numbers checked in
    // KeysAreWellFormed.
    EXPECT_EQ(layout.keyNumbered(key.id), key);
    if (key.usage) {
      // Because usages are unique in a layout, the first key with this usage is the key itself.
      EXPECT_EQ(layout.key(*key.usage), key);
    }
  }
  // A usage the layout does not carry finds nothing.
  EXPECT_FALSE(layout.key(HIDUsage::keyboard(0x68)));  // F13
  // A zero page and usage appears in no built-in layout, so nothing is found.
  EXPECT_FALSE(layout.key(HIDUsage{0, 0}));
}

TEST_P(BuiltInLayout, SharedKeySetsShareOneList) {
  const LayoutCase& c = GetParam();
  // Compares this layout with every entry, itself included, so each pair is checked from both
  // sides.
  for (const LayoutCase& other : kLayouts) {
    bool sameSet = std::string_view(c.keySet) == other.keySet;
    // Pointer identity: layouts with the same tag hold one list object, and layouts with different
    // tags hold different ones.
    EXPECT_EQ(c.get().sharedKeys().get() == other.get().sharedKeys().get(), sameSet)
        << other.constant;
    // Different tags must also give different key contents, not only different objects.
    EXPECT_EQ(c.get().keys() == other.get().keys(), sameSet) << other.constant;
    // Layouts compare unequal whenever the constants differ, even with the same keys, as tarok75
    // and tarok75Critter show, or with the same name.
    EXPECT_EQ(c.get() == other.get(), std::string_view(c.constant) == other.constant)
        << other.constant;
  }
  // Every read yields the same value.
  EXPECT_EQ(&c.get(), &c.get());
}

// The generator turns each case's constant into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Layouts, BuiltInLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.constant); });

// Counting distinct list pointers alongside distinct tags shows there is exactly one list per key
// set, with no duplicates built for the same tag.
TEST(BuiltInLayouts, FortyTwoConstantsOfTwentyFiveKeySets) {
  std::set<std::string> constants, keySets;
  std::set<const void*> lists;
  for (const LayoutCase& c : kLayouts) {
    constants.insert(c.constant);
    keySets.insert(c.keySet);
    lists.insert(c.get().sharedKeys().get());
  }
  EXPECT_EQ(constants.size(), 42u);
  EXPECT_EQ(keySets.size(), 25u);
  EXPECT_EQ(lists.size(), 25u);
}

namespace {

// Pins one key of one layout to its exact KeyCap, covering number, label, usage and rectangle.
struct SpotCheck {
  const char* constant;
  Getter get;
  KeyCap key;
};

// Expands to the stringified constant and its getter, filling the first two fields of SpotCheck
// and AbsentKeys.
#define LAYOUT(name) #name, &KeyboardLayout::name
const HIDUsage kSpace = HIDUsage::keyboard(0x2C);

// The KeyCap fields are id, label, usage, x, y, width and height. The tarok98 entries for keys
// 109/110 and 114/115 each overlap by one point, for example 516 + 37 = 553 against 552, which are
// the overlaps kOverlaps allows.
const SpotCheck kSpotChecks[] = {
    {LAYOUT(qvBoard80TKLRGB), {34, "\u232B", HIDUsage::keyboard(0x2A), 480, 44, 72, 34}},
    {LAYOUT(qvBoard80TKLRGB), {108, "", kSpace, 138, 191, 230, 36}},
    {LAYOUT(qvBoard80TKLRGB), {96, "\u2191", HIDUsage::keyboard(0x52), 598, 154, 35, 35}},
    {LAYOUT(qvBoard30SFLNBL), {16, "GM", std::nullopt, 33, 0, 32, 31}},
    {LAYOUT(qvBoard30SFLNBL), {97, "1", HIDUsage::keyboard(0x59), 593, 134, 31, 31}},
    {LAYOUT(qvBoard30SFLNBL), {119, "+", HIDUsage::keyboard(0x57), 693, 68, 31, 64}},
    {LAYOUT(qvBoard30SFLNBL), {118, "Enter", HIDUsage::keyboard(0x58), 693, 134, 31, 64}},
    {LAYOUT(qvBoard10TKLBL), {96, "\u2191", HIDUsage::keyboard(0x52), 588, 153, 35, 34}},
    {LAYOUT(qvBoard10TKLBL), {113, "\u2190", HIDUsage::keyboard(0x50), 552, 190, 35, 34}},
    {LAYOUT(qvBoard10TKLBL), {105, "Ctrl", HIDUsage::keyboard(0xE0), 2, 189, 42, 34}},
    {LAYOUT(qvBoard10TKLBL), {42, "Tab", HIDUsage::keyboard(0x2B), 1, 80, 50, 34}},
    {LAYOUT(qvBoard100FLRGB), {19, "\u23EF", HIDUsage::consumer(0xCD), 619, 0, 31, 31}},
    {LAYOUT(qvBoard100FLRGB), {18, "\u23EE", HIDUsage::consumer(0xB6), 652, 0, 30, 31}},
    {LAYOUT(qvBoard100FLRGB), {119, "+", HIDUsage::keyboard(0x57), 684, 67, 30, 63}},
    {LAYOUT(qvBoard100FLRGB), {118, "Enter", HIDUsage::keyboard(0x58), 684, 132, 30, 63}},
    {LAYOUT(r453000STKLNBL), {16, "", std::nullopt, 38, 0, 35, 36}},
    {LAYOUT(r453000STKLNBL), {34, "\u232B", HIDUsage::keyboard(0x2A), 483, 45, 71, 35}},
    {LAYOUT(r453000STKLNBL), {115, "\u2192", HIDUsage::keyboard(0x4F), 638, 194, 33, 34}},
    {LAYOUT(r453000STKLNBL), {84, "Shift", HIDUsage::keyboard(0xE1), 0, 156, 81, 34}},
    {LAYOUT(qvBoard20SFLRGB), {16, "", std::nullopt, 31, 0, 22, 25}},
    {LAYOUT(qvBoard20SFLRGB), {17, "Calc", HIDUsage::consumer(0x192), 587, 0, 23, 25}},
    {LAYOUT(qvBoard20SFLRGB), {75, "Enter", HIDUsage::keyboard(0x28), 415, 100, 62, 26}},
    {LAYOUT(qvBoard20SFLRGB), {96, "\u2191", HIDUsage::keyboard(0x52), 521, 132, 22, 26}},
    {LAYOUT(qvBoard20SFLRGB), {118, "Enter", HIDUsage::keyboard(0x58), 686, 133, 22, 57}},
    {LAYOUT(qvBoard10FLBL), {16, "", std::nullopt, 558, 0, 28, 28}},
    {LAYOUT(qvBoard10FLBL), {35, "Ins", HIDUsage::keyboard(0x49), 462, 36, 28, 28}},
    {LAYOUT(qvBoard10FLBL), {119, "+", HIDUsage::keyboard(0x57), 650, 67, 28, 59}},
    {LAYOUT(qvBoard10FLBL), {116, "0", HIDUsage::keyboard(0x62), 558, 158, 59, 28}},
    {LAYOUT(qvBoard10FLBL), {114, "\u2193", HIDUsage::keyboard(0x51), 491, 157, 28, 29}},
    {LAYOUT(qwBoard30FLRGB), {119, "+", HIDUsage::keyboard(0x57), 685, 68, 31, 64}},
    {LAYOUT(qwBoard30FLRGB), {118, "Enter", HIDUsage::keyboard(0x58), 685, 133, 31, 63}},
    {LAYOUT(qwBoard30FLRGB), {108, "", kSpace, 122, 164, 201, 32}},
    {LAYOUT(qvBoard30SWirelessEmberwing), {119, "+", HIDUsage::keyboard(0x57), 693, 69, 31, 64}},
    {LAYOUT(qvBoard30SWirelessEmberwing),
     {118, "Enter", HIDUsage::keyboard(0x58), 693, 134, 31, 64}},
    {LAYOUT(qvBoard30SWirelessEmberwing),
     {95, "Shift", HIDUsage::keyboard(0xE5), 402, 134, 89, 31}},
    {LAYOUT(r453000SFSRGB), {105, "Ctrl", HIDUsage::keyboard(0xE0), 0, 165, 40, 30}},
    {LAYOUT(r453000SFSRGB), {113, "\u2190", HIDUsage::keyboard(0x50), 488, 164, 31, 30}},
    {LAYOUT(r453000SFSRGB), {118, "Enter", HIDUsage::keyboard(0x58), 685, 132, 31, 62}},
    {LAYOUT(r453000SFSRGB), {10, "F10", HIDUsage::keyboard(0x43), 389, 0, 32, 31}},
    {LAYOUT(qvBoard82LumeTKLRGBWireless), {1, "F1", HIDUsage::keyboard(0x3A), 81, 0, 39, 40}},
    {LAYOUT(qvBoard82LumeTKLRGBWireless), {108, "", kSpace, 153, 206, 253, 41}},
    {LAYOUT(qvBoard82LumeTKLRGBWireless),
     {95, "Shift", HIDUsage::keyboard(0xE5), 499, 166, 111, 40}},
    {LAYOUT(qvBoard30STKLNBL), {16, "", std::nullopt, 42, 0, 38, 40}},
    {LAYOUT(qvBoard30STKLNBL), {108, "", kSpace, 156, 209, 255, 40}},
    {LAYOUT(qvBoard30STKLNBL), {15, "Pause", HIDUsage::keyboard(0x48), 704, 0, 38, 40}},
    {LAYOUT(qvBoard20SFLRGB2), {0, "Esc", HIDUsage::keyboard(0x29), 0, 0, 30, 31}},
    {LAYOUT(qvBoard20SFLRGB2), {18, "\U0001F509", HIDUsage::consumer(0xEA), 645, 0, 29, 31}},
    {LAYOUT(qvBoard20SFLRGB2), {20, "\U0001F50A", HIDUsage::consumer(0xE9), 711, 0, 29, 31}},
    {LAYOUT(qvBoard20SFLRGB2), {119, "+", HIDUsage::keyboard(0x57), 711, 76, 29, 63}},
    {LAYOUT(qvLP61CompactWireless), {0, "Esc", HIDUsage::keyboard(0x29), 0, 0, 44, 46}},
    {LAYOUT(qvLP61CompactWireless), {37, "PgUp", HIDUsage::keyboard(0x4B), 695, 93, 45, 44}},
    {LAYOUT(qvLP61CompactWireless), {96, "\u2191", HIDUsage::keyboard(0x52), 649, 141, 43, 44}},
    {LAYOUT(qvLP61CompactWireless), {58, "PgDn", HIDUsage::keyboard(0x4E), 695, 140, 45, 45}},
    {LAYOUT(qvLP61CompactWireless), {115, "\u2192", HIDUsage::keyboard(0x4F), 695, 187, 45, 43}},
    {LAYOUT(qvBoard11TKLNBL), {96, "\u2191", HIDUsage::keyboard(0x52), 650, 167, 39, 36}},
    {LAYOUT(qvBoard11TKLNBL), {114, "\u2193", HIDUsage::keyboard(0x51), 648, 207, 39, 36}},
    {LAYOUT(qvBoard11TKLNBL), {108, "", kSpace, 151, 207, 249, 36}},
    {LAYOUT(qvBoard11TKLRGB), {96, "\u2191", HIDUsage::keyboard(0x52), 632, 163, 36, 35}},
    {LAYOUT(qvBoard11TKLRGB), {107, "Alt", HIDUsage::keyboard(0xE2), 95, 202, 45, 35}},
    {LAYOUT(qvBoard11TKLRGB), {63, "Caps", HIDUsage::keyboard(0x39), 0, 124, 60, 35}},
    {LAYOUT(qvBoard31FLRGB), {118, "Enter", HIDUsage::keyboard(0x58), 768, 149, 35, 71}},
    {LAYOUT(qvBoard31FLRGB), {96, "\u2191", HIDUsage::keyboard(0x52), 584, 148, 35, 35}},
    {LAYOUT(qvBoard31FLRGB), {119, "+", HIDUsage::keyboard(0x57), 768, 76, 35, 71}},
    {LAYOUT(qvBoard31FLRGB), {20, "\u23ED", HIDUsage::consumer(0xB5), 768, 0, 35, 35}},
    {LAYOUT(qvBoard20FLNBLWireless), {16, "", std::nullopt, 34, 0, 33, 34}},
    {LAYOUT(qvBoard20FLNBLWireless), {118, "Enter", HIDUsage::keyboard(0x58), 718, 140, 33, 67}},
    {LAYOUT(qvBoard20FLNBLWireless), {108, "", kSpace, 128, 174, 211, 33}},
    {LAYOUT(qv83ProTKLWireless), {122, "\u27F2", HIDUsage::consumer(0xEA), 608, 0, 27, 30}},
    {LAYOUT(qv83ProTKLWireless), {124, "\U0001F507", HIDUsage::consumer(0xE2), 637, 0, 27, 30}},
    {LAYOUT(qv83ProTKLWireless), {123, "\u27F3", HIDUsage::consumer(0xE9), 666, 0, 27, 30}},
    {LAYOUT(qv83ProTKLWireless), {0, "Esc", HIDUsage::keyboard(0x29), 0, 40, 38, 38}},
    {LAYOUT(tarok75), {56, "Del", HIDUsage::keyboard(0x4C), 548, 83, 33, 34}},
    {LAYOUT(tarok75), {96, "\u2191", HIDUsage::keyboard(0x52), 504, 197, 33, 34}},
    {LAYOUT(tarok75), {114, "\u2193", HIDUsage::keyboard(0x51), 504, 233, 33, 34}},
    {LAYOUT(tarok75Critter), {124, "\U0001F507", HIDUsage::consumer(0xE2), 526, 0, 27, 30}},
    {LAYOUT(tarok75Critter), {13, "PrtSc", HIDUsage::keyboard(0x46), 497, 40, 33, 34}},
    {LAYOUT(tarok98), {109, "Alt", HIDUsage::keyboard(0xE6), 362, 231, 37, 37}},
    {LAYOUT(tarok98), {110, "Fn", std::nullopt, 398, 231, 37, 37}},
    {LAYOUT(tarok98), {114, "\u2193", HIDUsage::keyboard(0x51), 516, 240, 37, 37}},
    {LAYOUT(tarok98), {115, "\u2192", HIDUsage::keyboard(0x4F), 552, 240, 37, 37}},
    {LAYOUT(tarok98), {118, "Enter", HIDUsage::keyboard(0x58), 671, 194, 37, 74}},
    {LAYOUT(tarok98), {84, "Shift", HIDUsage::keyboard(0xE1), 1, 194, 81, 37}},
    {LAYOUT(qv101Wireless), {42, "Tab", HIDUsage::keyboard(0x2B), 0, 83, 57, 38}},
    {LAYOUT(qv101Wireless), {96, "\u2191", HIDUsage::keyboard(0x52), 639, 160, 39, 38}},
    {LAYOUT(qv101Wireless), {119, "+", HIDUsage::keyboard(0x57), 839, 83, 39, 77}},
    {LAYOUT(qv101Wireless), {118, "Enter", HIDUsage::keyboard(0x58), 839, 162, 39, 78}},
    {LAYOUT(qv101Wireless), {116, "0", HIDUsage::keyboard(0x62), 720, 202, 78, 38}},
    {LAYOUT(tarok99), {62, "", std::nullopt, 630, 0, 54, 54}},
    {LAYOUT(tarok99), {120, "M1", std::nullopt, 685, 0, 54, 54}},
    {LAYOUT(tarok99), {121, "M2", std::nullopt, 740, 0, 54, 54}},
    {LAYOUT(tarok99), {37, "PgUp", HIDUsage::keyboard(0x4B), 577, 201, 37, 35}},
    {LAYOUT(tarok99), {105, "Ctrl", HIDUsage::keyboard(0xE0), 2, 314, 46, 37}},
    {LAYOUT(qvBoard20SFLNBL), {19, "\u23EF", HIDUsage::consumer(0xCD), 616, 0, 21, 25}},
    {LAYOUT(qvBoard20SFLNBL), {18, "\u23EE", HIDUsage::consumer(0xB6), 649, 0, 21, 25}},
    {LAYOUT(qvBoard20SFLNBL), {118, "Enter", HIDUsage::keyboard(0x58), 681, 131, 21, 57}},
    {LAYOUT(qvBoard20SFLNBL), {87, "C", HIDUsage::keyboard(0x06), 136, 130, 23, 26}},
    {LAYOUT(t63wPro), {63, "Caps", HIDUsage::keyboard(0x39), 0, 131, 73, 40}},
    {LAYOUT(t63wPro), {64, "A", HIDUsage::keyboard(0x04), 77, 132, 41, 40}},
    {LAYOUT(t63wPro), {56, "Del", HIDUsage::keyboard(0x4C), 611, 0, 41, 40}},
    {LAYOUT(t63wPro), {35, "Ins", HIDUsage::keyboard(0x49), 611, 175, 41, 41}},
};

// Key numbers from the shared numbering that a layout must not contain.
struct AbsentKeys {
  const char* constant;
  Getter get;
  std::vector<std::int64_t> ids;
};

// The order inside each list does not matter; every number is checked on its own.
const AbsentKeys kAbsentKeys[] = {
    {LAYOUT(qvBoard80TKLRGB), {16, 17, 38, 62, 116, 118, 119, 120, 122}},
    {LAYOUT(qvBoard82TKLRGBWireless), {16, 17, 18, 59}},
    {LAYOUT(qvBoard10FLRGB), {17, 62}},
    {LAYOUT(qvBoard31FLRGB), {16, 62}},
    {LAYOUT(qvLP21CompactWireless), {1, 12, 13, 16, 21, 36, 57, 111}},
    {LAYOUT(qv101Wireless), {16, 17, 18, 19, 20, 62}},
    {LAYOUT(tarok75), {14, 15, 35, 36, 57, 111, 38, 116}},
    {LAYOUT(tarok98), {13, 14, 15, 35, 36, 37, 57, 58, 111}},
    {LAYOUT(tarok99), {13, 14, 15, 35, 57, 111, 122}},
    {LAYOUT(t63wPro), {13, 14, 15, 36, 37, 57, 58, 96, 113, 114, 115, 116}},
};
#undef LAYOUT

}  // namespace

TEST(BuiltInLayouts, SpotChecks) {
  for (const SpotCheck& c : kSpotChecks) {
    auto key = c.get().keyNumbered(c.key.id);
    // ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(key) << c.constant << " " << c.key.id;
    EXPECT_EQ(*key, c.key) << c.constant << " " << c.key.id;
  }
}

TEST(BuiltInLayouts, AbsentKeys) {
  for (const AbsentKeys& c : kAbsentKeys) {
    for (std::int64_t id : c.ids) {
      EXPECT_FALSE(c.get().keyNumbered(id)) << c.constant << " " << id;
    }
  }
}

TEST(BuiltInLayouts, UsageLookups) {
  // A reference member ties each case to the layout objects the getters return.
  struct Case {
    const char* what;
    const KeyboardLayout& layout;
    HIDUsage usage;
    // nullopt means the layout carries no key with this usage at all.
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"space bar", KeyboardLayout::tarok75(), kSpace, 108},
      {"Calc", KeyboardLayout::qvBoard20SFLRGB(), HIDUsage::consumer(0x192), 17},
      {"Calc", KeyboardLayout::qvBoard10FLRGB(), HIDUsage::consumer(0x192), std::nullopt},
      {"Calc", KeyboardLayout::tarok75(), HIDUsage::consumer(0x192), std::nullopt},
      {"volume down", KeyboardLayout::qvBoard20SFLRGB2(), HIDUsage::consumer(0xEA), 18},
      {"previous track", KeyboardLayout::qvBoard20SFLRGB2(), HIDUsage::consumer(0xB6),
       std::nullopt},
      {"up arrow", KeyboardLayout::t63wPro(), HIDUsage::keyboard(0x52), std::nullopt},
      {"mute", KeyboardLayout::tarok75(), HIDUsage::consumer(0xE2), 124},
      {"mute", KeyboardLayout::tarok75Critter(), HIDUsage::consumer(0xE2), 124},
      {"mute", KeyboardLayout::tarok98(), HIDUsage::consumer(0xE2), 124},
      {"mute", KeyboardLayout::qvBoard20SFLNBL(), HIDUsage::consumer(0xE2), std::nullopt},
      {"play/pause", KeyboardLayout::qvBoard20SFLNBL(), HIDUsage::consumer(0xCD), 19},
      {"keypad 1", KeyboardLayout::qv83TKLWireless(), HIDUsage::keyboard(0x59), std::nullopt},
      {"keypad 1", KeyboardLayout::qvBoard11TKLNBL(), HIDUsage::keyboard(0x59), std::nullopt},
      {"volume up", KeyboardLayout::qv83TKLWireless(), HIDUsage::consumer(0xE9), 123},
  };
  for (const Case& c : cases) {
    auto key = c.layout.key(c.usage);
    // Compares presence first, so a wrong hit or a wrong miss fails before the id is read.
    ASSERT_EQ(key.has_value(), c.expected.has_value()) << c.what << " on " << c.layout.name();
    if (key) {
      EXPECT_EQ(key->id, *c.expected) << c.what << " on " << c.layout.name();
    }
  }
  // Dereferences without a check, relying on the tarok75 space-bar lookup above having found key
  // 108.
  EXPECT_EQ(KeyboardLayout::tarok75().key(kSpace)->label, "");
}

TEST(BuiltInLayouts, UsageKeysLeaveOutKeysWithoutUsage) {
  struct Case {
    const KeyboardLayout& layout;
    std::set<std::int64_t> withoutUsage;
  };
  const Case cases[] = {
      {KeyboardLayout::tarok75(), {110}},
      {KeyboardLayout::tarok99(), {62, 110, 120, 121}},
      {KeyboardLayout::qvBoard20SFLNBL(), {16, 110}},
      {KeyboardLayout::qvBoard30SFLRGB(), {16, 110}},
  };
  for (const Case& c : cases) {
    std::set<std::int64_t> all, withUsage;
    for (const KeyCap& key : c.layout.keys()) {
      all.insert(key.id);
    }
    for (const KeyCap& key : c.layout.usageKeys()) {
      withUsage.insert(key.id);
    }
    std::set<std::int64_t> missing;
    // set_difference needs sorted input, which std::set provides; the result is the ids of keys
    // dropped from usageKeys(). For tarok99 that is {62, 110, 120, 121}, four keys, matching 101 −
    // 97 in kLayouts.
    std::set_difference(all.begin(), all.end(), withUsage.begin(), withUsage.end(),
                        std::inserter(missing, missing.end()));
    EXPECT_EQ(missing, c.withoutUsage) << c.layout.name();
  }
}

TEST(BuiltInLayouts, SameNameDifferentKeys) {
  // Layout equality covers more than the name: these two share a name but differ in their keys.
  EXPECT_EQ(KeyboardLayout::qvBoard20SFLRGB().name(), KeyboardLayout::qvBoard20SFLRGB2().name());
  EXPECT_NE(KeyboardLayout::qvBoard20SFLRGB(), KeyboardLayout::qvBoard20SFLRGB2());
  // These two share their key contents but still compare unequal as layouts.
  EXPECT_EQ(KeyboardLayout::tarok75().keys(), KeyboardLayout::tarok75Critter().keys());
  EXPECT_NE(KeyboardLayout::tarok75(), KeyboardLayout::tarok75Critter());
  // A copy under the same name with the keys in another order is another layout.
  std::vector<KeyCap> reversed(KeyboardLayout::tarok75().keys().rbegin(),
                               KeyboardLayout::tarok75().keys().rend());
  // A layout built by hand with the same name and the same keys in another order is unequal,
  // because keys are compared in order.
  EXPECT_NE(KeyboardLayout(KeyboardLayout::tarok75().name(), reversed), KeyboardLayout::tarok75());
  // With the keys in the same order, a hand-built layout equals the built-in one.
  EXPECT_EQ(KeyboardLayout(KeyboardLayout::tarok75().name(), KeyboardLayout::tarok75().keys()),
            KeyboardLayout::tarok75());
}

TEST(BuiltInLayouts, FirstReadFromManyThreadsBuildsOnce) {
  // This test reads layouts no earlier test of its process has touched (each test case runs in
  // its own process under CTest), so the first reads race here.
  std::vector<const KeyboardLayout*> seen(8);
  std::vector<const void*> lists(8);
  {
    // The jthreads join when this block closes, so seen and lists are fully written before they
    // are read below.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&, i] {
        // Even indices read one layout and odd indices the other; the two share a key set, so all
        // threads should see one key list.
        seen[i] = i % 2 ? &KeyboardLayout::qvBoard10TKLRGB() : &KeyboardLayout::qvBoard10TKLBL();
        lists[i] = seen[i]->sharedKeys().get();
      });
    }
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Index i % 2 is the first thread of the same parity, so each layout must resolve to a single
    // address.
    EXPECT_EQ(seen[i], seen[i % 2]);
    // Both layouts carry the same key-set tag, so every entry must equal the first one's list
    // pointer.
    EXPECT_EQ(lists[i], lists[0]);
    EXPECT_EQ(seen[i]->keys().size(), 87u);
  }
}
