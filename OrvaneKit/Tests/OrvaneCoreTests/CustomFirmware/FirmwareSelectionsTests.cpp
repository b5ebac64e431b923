/*
 * Tests for FirmwareDefinition's selection handling. `resolve` pairs each option with its chosen
 * value, collects unknown selections, and derives the changes, the offset-sorted edits and a
 * changed-byte count. `normalizedSelections` strips stock choices and can also strip unknown ones.
 * The remaining tests cover lookups, the stock-value fallback, the protected ranges and whether a
 * definition matches a keyboard model. All the tests share one small two-option definition.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"

namespace orvane::firmware_selections_tests {

namespace {

using B = std::vector<std::uint8_t>;

// fn: stock, on (one byte at 0x90). glow: stock, dim (two edits, listed out
// of offset order), same (an edit that changes nothing). Groups keys, light.
FirmwareDefinition definition() {
  // The fingerprint's size is 1024, which sets the protected ranges that LookupsAndCounts expects.
  return FirmwareDefinition{
      "def",
      "Def",
      std::nullopt,
      FirmwareFingerprint{0x046A, 0x01E2, 0x0117, "ABC", 1024, 0x12345678},
      {OptionGroup{"keys", "Keys", std::nullopt}, OptionGroup{"light", "Light", std::nullopt}},
      {CustomizationOption{"fn",
                           "keys",
                           "Fn",
                           std::nullopt,
                           OptionStability::verified,
                           {OptionValue{"stock", "", true, {}},
                            OptionValue{"on", "On", false, {ByteEdit{0x90, B{0x00}, B{0x01}}}}},
                           true},
       CustomizationOption{"glow",
                           "light",
                           "Glow",
                           std::nullopt,
                           OptionStability::experimental,
                           {OptionValue{"stock", "", true, {}},
                            OptionValue{"dim",
                                        "Dim",
                                        false,
                                        {ByteEdit{0xA0, B{0xAA, 0xBB, 0xCC}, B{0xAA, 0x00, 0xCC}},
                                         ByteEdit{0x40, B{0xAA, 0xBB}, B{0xCC}}}},
                            OptionValue{"same", "Same", false, {ByteEdit{0x60, B{0x01}, B{0x01}}}}},
                           false}}};
}

// Renders each change as option=value, the form the cases list.
std::vector<std::string> changeIDs(const ResolvedSelections& resolved) {
  std::vector<std::string> ids;
  for (const auto& change : resolved.changes())
    ids.push_back(change.option->id + "=" + change.value->id);
  return ids;
}

}  // namespace

TEST(FirmwareSelections, Resolving) {
  const FirmwareDefinition def = definition();
  struct Case {
    std::string name;
    FirmwareSelections selections;
    std::vector<std::string> chosen;  // value id per option
    std::vector<std::string> unknown;
    std::vector<std::string> changes;
    std::vector<std::int64_t> editOffsets;
    std::int64_t changedBytes;
  };
  // In each case, `chosen` lists one value per option in definition order, with "stock" where
  // nothing was picked.
  const std::vector<Case> cases = {
      {"empty", {}, {"stock", "stock"}, {}, {}, {}, 0},
      {"unknown options sorted",
       {{"zeta", "x"}, {"alpha", "y"}},
       {"stock", "stock"},
       {"alpha", "zeta"},
       {},
       {},
       0},
      {"unknown value", {{"fn", "x"}}, {"stock", "stock"}, {"fn=x"}, {}, {}, 0},
      {"stock named", {{"fn", "stock"}}, {"stock", "stock"}, {}, {}, {}, 0},
      {"both changed",
       {{"fn", "on"}, {"glow", "dim"}},
       {"on", "dim"},
       {},
       {"fn=on", "glow=dim"},
       {0x40, 0x90, 0xA0},
       3},
      {"a change that changes nothing",
       {{"glow", "same"}},
       {"stock", "same"},
       {},
       {"glow=same"},
       {},
       0},
  };
  for (const auto& c : cases) {
    const ResolvedSelections resolved = def.resolve(c.selections);
    std::vector<std::string> chosen;
    for (const auto& choice : resolved.choices) chosen.push_back(choice.value->id);
    EXPECT_EQ(chosen, c.chosen) << c.name;
    EXPECT_EQ(resolved.unknown, c.unknown) << c.name;
    EXPECT_EQ(changeIDs(resolved), c.changes) << c.name;
    std::vector<std::int64_t> offsets;
    for (const auto& edit : resolved.edits()) offsets.push_back(edit.offset);
    EXPECT_EQ(offsets, c.editOffsets) << c.name;
    EXPECT_EQ(resolved.changedByteCount(), c.changedBytes) << c.name;
  }
}

TEST(FirmwareSelections, Normalizing) {
  const FirmwareDefinition def = definition();
  const FirmwareSelections selections{
      {"fn", "on"}, {"glow", "stock"}, {"gone", "x"}, {"glow2", "y"}};
  // Without pruning, only the known option set to its stock value is removed. Unknown options
  // stay.
  EXPECT_EQ(def.normalizedSelections(selections, false),
            (FirmwareSelections{{"fn", "on"}, {"gone", "x"}, {"glow2", "y"}}));
  EXPECT_EQ(def.normalizedSelections(selections, true), (FirmwareSelections{{"fn", "on"}}));
  EXPECT_EQ(def.normalizedSelections({{"fn", "nope"}}, false),
            (FirmwareSelections{{"fn", "nope"}}));
  // Pruning also removes a known option whose value is unknown.
  EXPECT_EQ(def.normalizedSelections({{"fn", "nope"}}, true), FirmwareSelections{});
}

TEST(FirmwareSelections, LookupsAndCounts) {
  const FirmwareDefinition def = definition();
  EXPECT_EQ(def.option("glow")->name, "Glow");
  // Option ids are matched case-sensitively.
  EXPECT_EQ(def.option("Glow"), nullptr);
  EXPECT_EQ(def.option("fn")->value("on")->name, "On");
  EXPECT_EQ(def.option("fn")->value("off"), nullptr);
  ASSERT_EQ(def.optionsIn(def.groups[1]).size(), 1u);
  EXPECT_EQ(def.optionsIn(def.groups[1])[0]->id, "glow");
  EXPECT_EQ(def.option("glow")->value("dim")->changedByteCount(), 2);

  // Without a value marked stock, the first one stands in for it.
  CustomizationOption unmarked{"o",
                               "g",
                               "O",
                               std::nullopt,
                               OptionStability::experimental,
                               {OptionValue{"a", "A", false, {}}, OptionValue{"b", "B", false, {}}},
                               false};
  // Neither value is marked stock, so stockValue returns the first one.
  EXPECT_EQ(unmarked.stockValue().id, "a");

  // For a 1024-byte image, the protected ranges are the first 48 bytes and the last four.
  EXPECT_EQ(def.protectedRanges(),
            (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 48}, {1020, 1024}}));
  EXPECT_TRUE(def.matches(KeyboardModel::tarok75()) ==
              (KeyboardModel::tarok75().vendorID == 0x046A &&
               KeyboardModel::tarok75().productID == 0x01E2));

  // Equality covers display names too, so renaming a value makes the definitions differ.
  FirmwareDefinition renamed = def;
  renamed.options[1].values[1].name = "Dimmer";
  EXPECT_NE(renamed, def);
}

}  // namespace orvane::firmware_selections_tests
