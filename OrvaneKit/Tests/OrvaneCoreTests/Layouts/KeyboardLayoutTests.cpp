/*
 * Tests the layout value types directly: KeyCap equality, KeyboardLayout extent, lookups, equality
 * and list sharing, the fixed key numbering, and KeySetBuilder. Small hand-built layouts make each
 * rule visible with exact numbers. KeySetBuilder places keys row by row, takes each key's label
 * and usage from KeyNumbering, and lets relabel override them afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneCore/Layouts/KeyCap.hpp"
#include "OrvaneCore/Layouts/KeyNumbering.hpp"
#include "OrvaneCore/Layouts/KeySetBuilder.hpp"
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"

using namespace orvane;

namespace {

// Every key from this helper is 10 by 10 with the label "K", so keys differ only in number, usage
// and position.
KeyCap makeKey(std::int64_t id, std::optional<HIDUsage> usage, double x = 0, double y = 0) {
  return KeyCap{.id = id, .label = "K", .usage = usage, .x = x, .y = y, .width = 10, .height = 10};
}

// Gives a key with no label or usage, for tests where only its rectangle matters.
KeyCap rect(std::int64_t id, double x, double y, double width, double height) {
  return KeyCap{.id = id,
                .label = "",
                .usage = std::nullopt,
                .x = x,
                .y = y,
                .width = width,
                .height = height};
}

}  // namespace

TEST(KeyCap, EqualityComparesEveryField) {
  const KeyCap base{.id = 1,
                    .label = "F1",
                    .usage = HIDUsage::keyboard(0x3A),
                    .x = 10,
                    .y = 20,
                    .width = 30,
                    .height = 40};
  // An equal value that is another object: equality is of the fields.
  const KeyCap same = base;
  EXPECT_EQ(same, base);
  struct Case {
    const char* name;
    std::function<void(KeyCap&)> change;
  };
  const Case cases[] = {
      {"id", [](KeyCap& k) { k.id = 2; }},
      {"label", [](KeyCap& k) { k.label = "F2"; }},
      {"usage page", [](KeyCap& k) { k.usage = HIDUsage::consumer(0x3A); }},
      {"usage", [](KeyCap& k) { k.usage = HIDUsage::keyboard(0x3B); }},
      {"usage absent", [](KeyCap& k) { k.usage.reset(); }},
      {"x", [](KeyCap& k) { k.x = 11; }},
      {"y", [](KeyCap& k) { k.y = 21; }},
      {"width", [](KeyCap& k) { k.width = 30.5; }},
      {"height", [](KeyCap& k) { k.height = 41; }},
  };
  // Each case changes one field of a fresh copy, so an inequality shows that that field takes part
  // in equality.
  for (const Case& c : cases) {
    KeyCap other = base;
    c.change(other);
    EXPECT_NE(base, other) << c.name;
  }
}

TEST(KeyCap, AbsentUsageNeverEqualsZeroUsage) {
  KeyCap withoutUsage = makeKey(5, std::nullopt);
  // A present zero usage must stay distinct from an absent one.
  KeyCap zeroUsage = makeKey(5, HIDUsage{0, 0});
  EXPECT_NE(withoutUsage, zeroUsage);
  EXPECT_EQ(withoutUsage, makeKey(5, std::nullopt));
}

TEST(KeyboardLayout, ExtentIsLargestEdge) {
  EXPECT_EQ(KeyboardLayout("Empty", std::vector<KeyCap>{}).width(), 0);
  EXPECT_EQ(KeyboardLayout("Empty", std::vector<KeyCap>{}).height(), 0);
  // A default-constructed KeyList behaves like an empty key list: no keys and zero extent.
  EXPECT_EQ(KeyboardLayout("Null", KeyboardLayout::KeyList{}).keys().size(), 0u);
  EXPECT_EQ(KeyboardLayout("Null", KeyboardLayout::KeyList{}).width(), 0);

  KeyboardLayout layout("L",
                        {rect(0, 0, 50, 30, 10), rect(1, 100, 0, 5, 70), rect(2, 20, 10, 60, 5)});
  // The width is the largest x + width: key 1 gives 100 + 5 = 105, beating 80 and 30. The height
  // is the largest y + height: key 1 gives 0 + 70 = 70, beating 60 and 15.
  EXPECT_EQ(layout.width(), 105);
  EXPECT_EQ(layout.height(), 70);

  // The extent is taken over the keys alone, not over the keys and the origin.
  KeyboardLayout negative("N", {rect(0, -50, -40, 10, 10)});
  // −50 + 10 = −40 and −40 + 10 = −30; negative values are kept rather than raised to zero.
  EXPECT_EQ(negative.width(), -40);
  EXPECT_EQ(negative.height(), -30);
}

TEST(KeyboardLayout, LookupByUsageTakesFirstKeyWithThatUsage) {
  KeyboardLayout layout(
      "L", {makeKey(1, std::nullopt), makeKey(2, HIDUsage{0, 0}),
            makeKey(3, HIDUsage::keyboard(0x04), 0), makeKey(4, HIDUsage::keyboard(0x04), 50),
            makeKey(5, HIDUsage::consumer(0x04))});
  struct Case {
    HIDUsage usage;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {HIDUsage{0, 0}, 2},            // a present zero usage is a usage like any other
      {HIDUsage::keyboard(0x04), 3},  // first in list order
      {HIDUsage::consumer(0x04), 5},  // the page counts
      {HIDUsage::keyboard(0x05), std::nullopt},
      {HIDUsage{0x07, 0x00}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto key = layout.key(c.usage);
    ASSERT_EQ(key.has_value(), c.expected.has_value()) << c.usage.description();
    if (key) {
      EXPECT_EQ(key->id, *c.expected) << c.usage.description();
    }
  }
  // Key 1 has no usage and is never returned, whatever the argument.
  for (std::uint16_t page : {0, 7, 12}) {
    for (std::uint16_t usage = 0; usage < 0x300; ++usage) {
      auto key = layout.key(HIDUsage{page, usage});
      if (key) {
        EXPECT_TRUE(key->usage.has_value());
      }
    }
  }
}

TEST(KeyboardLayout, UsageKeysKeepListOrder) {
  KeyboardLayout layout("L", {makeKey(9, HIDUsage::keyboard(1)), makeKey(1, std::nullopt),
                              makeKey(4, HIDUsage::consumer(2)), makeKey(2, std::nullopt)});
  std::vector<std::int64_t> ids;
  for (const KeyCap& key : layout.usageKeys()) {
    ids.push_back(key.id);
  }
  // Keys without a usage are dropped and the rest keep their list order, not number order.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{9, 4}));
  EXPECT_TRUE(KeyboardLayout("E", std::vector<KeyCap>{}).usageKeys().empty());
}

TEST(KeyboardLayout, LookupByNumber) {
  KeyboardLayout layout("L", {makeKey(9, HIDUsage::keyboard(1)), makeKey(1, std::nullopt)});
  ASSERT_TRUE(layout.keyNumbered(1));
  EXPECT_EQ(*layout.keyNumbered(1), makeKey(1, std::nullopt));
  EXPECT_FALSE(layout.keyNumbered(2));
  // Negative numbers simply find nothing.
  EXPECT_FALSE(layout.keyNumbered(-1));
}

TEST(KeyboardLayout, EqualityComparesNameAndKeysInOrder) {
  std::vector<KeyCap> keys{makeKey(1, HIDUsage::keyboard(1), 0),
                           makeKey(2, HIDUsage::keyboard(2), 20)};
  std::vector<KeyCap> reversed(keys.rbegin(), keys.rend());
  std::vector<KeyCap> taller = keys;
  taller[1].height += 1;
  std::vector<KeyCap> shorter(keys.begin(), keys.begin() + 1);

  const KeyboardLayout layout("L", keys);
  EXPECT_EQ(layout, KeyboardLayout("L", keys));
  EXPECT_NE(layout, KeyboardLayout("M", keys));
  EXPECT_NE(layout, KeyboardLayout("L", reversed));
  EXPECT_NE(layout, KeyboardLayout("L", taller));
  EXPECT_NE(layout, KeyboardLayout("L", shorter));
  // An empty vector and a default KeyList give equal layouts.
  EXPECT_EQ(KeyboardLayout("L", std::vector<KeyCap>{}),
            KeyboardLayout("L", KeyboardLayout::KeyList{}));
}

TEST(KeyboardLayout, CopiesShareTheKeyList) {
  const KeyboardLayout layout("L", {makeKey(1, std::nullopt)});
  const KeyboardLayout copy = layout;
  EXPECT_EQ(copy.sharedKeys().get(), layout.sharedKeys().get());
  // keys() returns a reference into the shared list, so a copy of the layout yields the same
  // address.
  EXPECT_EQ(&copy.keys(), &layout.keys());
  EXPECT_EQ(copy, layout);
}

TEST(KeyNumbering, NumbersWithoutKey) {
  std::set<std::int64_t> unnamed{79, 80, 81, 82, 83, 100, 101, 102, 103, 104};
  for (std::int64_t n = KeyNumbering::kFirst; n <= KeyNumbering::kLast; ++n) {
    // Every number in the range has an entry except the ten listed above.
    EXPECT_EQ(KeyNumbering::entry(n).has_value(), !unnamed.contains(n)) << n;
  }
  // Numbers below or above the range have no entry.
  for (std::int64_t n : {-1LL, 125LL, 126LL, 1000LL}) {
    EXPECT_FALSE(KeyNumbering::entry(n)) << n;
  }
  EXPECT_EQ(KeyNumbering::all().size(), 115u);
}

TEST(KeyNumbering, LabelsAndUsages) {
  struct Case {
    std::int64_t number;
    const char* label;
    std::optional<HIDUsage> usage;
  };
  const Case cases[] = {
      {0, "Esc", HIDUsage::keyboard(0x29)},
      {15, "Pause", HIDUsage::keyboard(0x48)},
      {16, "", std::nullopt},
      {17, "Calc", HIDUsage::consumer(0x192)},
      {18, "\u23EE", HIDUsage::consumer(0xB6)},
      {19, "\u23EF", HIDUsage::consumer(0xCD)},
      {20, "\u23ED", HIDUsage::consumer(0xB5)},
      {21, "`", HIDUsage::keyboard(0x35)},
      {34, "\u232B", HIDUsage::keyboard(0x2A)},
      {41, "-", HIDUsage::keyboard(0x56)},
      {55, "\\", HIDUsage::keyboard(0x31)},
      {62, "", std::nullopt},
      {74, "'", HIDUsage::keyboard(0x34)},
      {76, "4", HIDUsage::keyboard(0x5C)},
      {84, "Shift", HIDUsage::keyboard(0xE1)},
      {95, "Shift", HIDUsage::keyboard(0xE5)},
      {96, "\u2191", HIDUsage::keyboard(0x52)},
      {108, "", HIDUsage::keyboard(0x2C)},
      {110, "Fn", std::nullopt},
      {113, "\u2190", HIDUsage::keyboard(0x50)},
      {114, "\u2193", HIDUsage::keyboard(0x51)},
      {115, "\u2192", HIDUsage::keyboard(0x4F)},
      {118, "Enter", HIDUsage::keyboard(0x58)},
      {119, "+", HIDUsage::keyboard(0x57)},
      {120, "M1", std::nullopt},
      {121, "M2", std::nullopt},
      {122, "\u27F2", HIDUsage::consumer(0xEA)},
      {123, "\u27F3", HIDUsage::consumer(0xE9)},
      {124, "\U0001F507", HIDUsage::consumer(0xE2)},
  };
  for (const Case& c : cases) {
    auto entry = KeyNumbering::entry(c.number);
    ASSERT_TRUE(entry) << c.number;
    EXPECT_EQ(entry->number, c.number);
    EXPECT_EQ(entry->label, c.label) << c.number;
    EXPECT_EQ(entry->usage, c.usage) << c.number;
  }
}

TEST(KeyNumbering, UsagesAreUnique) {
  std::set<std::pair<std::uint16_t, std::uint16_t>> seen;
  int withoutUsage = 0;
  for (const auto& entry : KeyNumbering::all()) {
    if (!entry.usage) {
      ++withoutUsage;
      continue;
    }
    // Each usage belongs to at most one numbered key, which keeps relabel-free layouts free of
    // duplicate usages.
    EXPECT_TRUE(seen.insert({entry.usage->page, entry.usage->usage}).second) << entry.number;
    EXPECT_TRUE(entry.usage->page == 0x07 || entry.usage->page == 0x0C) << entry.number;
  }
  EXPECT_EQ(withoutUsage, 5);  // 16, 62, 110, 120, 121
}

TEST(KeySetBuilder, PlacesRowsAndTakesLabelsFromNumbering) {
  // row takes y, a row height and entries of {number, x, width}, with an optional fourth value for
  // height. Key 16 gets height 25 instead of the row's 30, and every key's y comes from its row.
  // relabel replaces both the label and the usage, and nullopt clears the usage.
  auto keys = KeySetBuilder()
                  .row(0, 30, {{0, 0, 35}, {16, 40, 20, 25}})
                  .row(44, 34, {{21, 1, 35}})
                  .relabel(16, "GM", std::nullopt)
                  .relabel(0, "X", HIDUsage::consumer(1))
                  .build();
  ASSERT_EQ(keys->size(), 3u);
  // Keys come out in row order; key 0's label and usage here come from relabel, not from the
  // numbering.
  EXPECT_EQ((*keys)[0], (KeyCap{0, "X", HIDUsage::consumer(1), 0, 0, 35, 30}));
  EXPECT_EQ((*keys)[1], (KeyCap{16, "GM", std::nullopt, 40, 0, 20, 25}));
  // Key 21 is not relabelled, so its label and usage come from KeyNumbering.
  EXPECT_EQ((*keys)[2], (KeyCap{21, "`", HIDUsage::keyboard(0x35), 1, 44, 35, 34}));
}

TEST(KeySetBuilder, RejectsUnknownNumbers) {
  // 79 is in the range but has no numbering entry, and row rejects it immediately.
  EXPECT_THROW(KeySetBuilder().row(0, 30, {{79, 0, 30}}), std::logic_error);
  EXPECT_THROW(KeySetBuilder().row(0, 30, {{125, 0, 30}}), std::logic_error);
  // Key 1 is a numbered key but was not placed in any row, so relabel throws.
  EXPECT_THROW(KeySetBuilder().row(0, 30, {{0, 0, 30}}).relabel(1, "F1", std::nullopt),
               std::logic_error);
}
