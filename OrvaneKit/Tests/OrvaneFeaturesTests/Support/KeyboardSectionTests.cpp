/*
 * Checks KeyboardSection against a table of the expected rows. For each section it compares the
 * order in kAllKeyboardSections, that raw value, title and id are one string, the symbol name and
 * the experimental flag. It also checks the round trip from the raw value and that its hash equals
 * the hash of that string. Near-miss strings must not parse, and a set must key sections by case.
 */
#include "OrvaneFeatures/Support/KeyboardSection.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace orvane {
namespace {

struct SectionRow {
  KeyboardSection section;
  std::string_view title;
  std::string_view systemImage;
  bool experimental;
};

// Listed in the order kAllKeyboardSections must have.
constexpr SectionRow kRows[] = {
    {KeyboardSection::info, "概览", "gauge.with.dots.needle.67percent", false},
    {KeyboardSection::configuration, "灯光与配置档", "lightbulb.led", false},
    {KeyboardSection::keyTest, "按键测试", "keyboard", false},
    {KeyboardSection::firmware, "固件升级", "arrow.down.circle", false},
    {KeyboardSection::customFirmware, "自定义固件", "flask", true},
};

TEST(KeyboardSection, EverySectionInOrderWithItsTitleSymbolAndFlag) {
  // ASSERT rather than EXPECT, so the indexed loop never reads past either array when the sizes
  // differ.
  ASSERT_EQ(kAllKeyboardSections.size(), std::size(kRows));
  for (std::size_t index = 0; index < std::size(kRows); ++index) {
    const SectionRow& row = kRows[index];
    SCOPED_TRACE(std::string(row.title));
    EXPECT_EQ(kAllKeyboardSections[index], row.section);
    EXPECT_EQ(rawValue(row.section), row.title);
    EXPECT_EQ(title(row.section), row.title);
    EXPECT_EQ(id(row.section), row.title);
    EXPECT_EQ(systemImage(row.section), row.systemImage);
    EXPECT_EQ(isExperimental(row.section), row.experimental);
    EXPECT_EQ(keyboardSectionFromRawValue(row.title), row.section);
    // The hash of a section is the string_view hash of its raw value.
    EXPECT_EQ(std::hash<KeyboardSection>{}(row.section), std::hash<std::string_view>{}(row.title));
  }
}

TEST(KeyboardSection, OnlyAnExactRawValueNamesASection) {
  // English case names, an empty string, inner or outer spaces and a different capitalisation all
  // fail to parse.
  for (std::string_view text : {"info", "", "概 览", " 概览", "概览 ", "Info", "customFirmware"}) {
    EXPECT_EQ(keyboardSectionFromRawValue(text), std::nullopt) << text;
  }
}

TEST(KeyboardSection, KeysASetByCase) {
  std::unordered_set<KeyboardSection> sections(kAllKeyboardSections.begin(),
                                               kAllKeyboardSections.end());
  // Inserting a section already present leaves five, so hashing and equality agree on the case.
  sections.insert(KeyboardSection::info);
  EXPECT_EQ(sections.size(), 5u);
}

}  // namespace
}  // namespace orvane
