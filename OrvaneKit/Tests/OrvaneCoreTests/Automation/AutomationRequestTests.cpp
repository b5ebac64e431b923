/*
 * Covers the value types around automation requests: colour text parsed into random or fixed RGB,
 * refusal that carries the caller's exact text, emptiness of a settings request, equality of
 * errors by case and payload, picking one profile's settings out of a result, and equality of
 * external change records. tarok() and summary() build a catalogued model row and keyboard
 * summaries that differ only in location.
 */
#include <gtest/gtest.h>

#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Automation/AutomationResult.hpp"
#include "OrvaneCore/Automation/ExternalConfigurationChange.hpp"
#include "OrvaneCore/Automation/SettingsRequest.hpp"

namespace orvane::automation_request_tests {

namespace {

using Color = SettingsRequest::Color;

// The row is dereferenced without a check, so the catalogue must hold this pair.
const KeyboardModel& tarok() { return *KeyboardModel::findRow(0x046A, 0x01E2); }

// Summaries built with different numbers are distinct keyboards of the same product.
KeyboardSummary summary(std::uint32_t location) {
  KeyboardSummary keyboard;
  keyboard.id = KeyboardID{0x046A, 0x01E2, location};
  return keyboard;
}

}  // namespace

TEST(SettingsRequestColor, ParsesWordsAndHexadecimalColours) {
  struct Case {
    std::string text;
    Color expected;
  };
  // Blanks around the text, including tabs and the ideographic space, are trimmed, and the word
  // match ignores case. A hex colour needs exactly six digits, in either case, with at most one
  // leading '#'. For example "#Ff7200" gives FF=255, 72=114, 00=0.
  const Case cases[] = {
      {"random", Color::random()},
      {"RANDOM", Color::random()},
      {" Random\t", Color::random()},
      {"随机", Color::random()},
      {"\u3000随机 ", Color::random()},  // an ideographic space is a blank too
      {"FF7200", Color::fixed({255, 114, 0})},
      {"#ff7200", Color::fixed({255, 114, 0})},
      {"\t #Ff7200  ", Color::fixed({255, 114, 0})},
      {"000000", Color::fixed({0, 0, 0})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Color::parse(c.text), c.expected) << c.text;
  }
}

TEST(SettingsRequestColor, RefusesEverythingElseWithTheUntrimmedText) {
  // A newline is not trimmed like a blank. Three-digit shorthand, a doubled '#', a sign, a non-hex
  // digit, an inner blank, seven digits and a longer word are all refused.
  const std::string cases[] = {"random\n", "\nrandom", "FFF",    "##FF7200", "+12345",
                               "FF72G0",   "",         " FF72 ", "FF72000",  " randomly "};
  for (const auto& text : cases) {
    try {
      Color::parse(text);
      ADD_FAILURE() << "parsed: " << text;
    } catch (const AutomationError& error) {
      // The error carries the text exactly as given, with its blanks, not the trimmed form.
      EXPECT_EQ(error, AutomationError::invalidColor(text));
    }
  }
}

TEST(SettingsRequest, EmptinessAndEquality) {
  EXPECT_TRUE(SettingsRequest{}.isEmpty());
  SettingsRequest sleepOff;
  // Zero counts as a set value: emptiness depends on which fields are present, not on what they
  // hold.
  sleepOff.sleepSeconds = 0;
  EXPECT_FALSE(sleepOff.isEmpty());

  SettingsRequest black;
  black.color = Color::fixed({0, 0, 0});
  EXPECT_FALSE(black.isEmpty());
  EXPECT_NE(black, SettingsRequest{});
  EXPECT_NE(Color::fixed({0, 0, 0}), Color::random());
  EXPECT_EQ(Color::random(), Color::random());
}

TEST(AutomationError, EqualityComparesCaseAndPayload) {
  EXPECT_NE(AutomationError::valueOutOfRange(ProfileField::speed, 7),
            AutomationError::valueOutOfRange(ProfileField::brightness, 7));
  EXPECT_EQ(AutomationError::valueOutOfRange(ProfileField::speed, 7),
            AutomationError::valueOutOfRange(ProfileField::speed, 7));
  // A list payload compares in order, so the same two keyboards in swapped order are unequal.
  EXPECT_NE(AutomationError::ambiguousKeyboard({summary(1), summary(2)}),
            AutomationError::ambiguousKeyboard({summary(2), summary(1)}));
  EXPECT_EQ(AutomationError::noBattery(tarok()), AutomationError::noBattery(tarok()));
  EXPECT_NE(AutomationError::noKeyboard(), AutomationError::nothingToChange());
  EXPECT_EQ(AutomationError::firmwareUpdateInProgress().caseName(), "firmwareUpdateInProgress");
  // what() renders the case name with its payload in parentheses.
  EXPECT_STREQ(AutomationError::entryDisabled(AutomationEntry::mcp).what(), "entryDisabled(mcp)");
}

TEST(AutomationResult, SettingsOfTheNamedProfile) {
  // Two profile blocks whose raw byte 2 carries brightness, so profile 0 gets 1 and profile 1 gets
  // 2.
  std::vector<ProfileConfig> blocks;
  for (int index : {0, 1}) {
    ProfileConfig block;
    block.profile = index;
    block.raw[2] = static_cast<std::uint8_t>(index + 1);  // brightness
    blocks.push_back(block);
  }
  // The trailing 1 selects profile 1, and settings() looks up that profile's block in the decoded
  // configuration.
  AutomationResult result{summary(1), tarok(), KeyboardConfiguration::decode(0, blocks), 1};
  ASSERT_TRUE(result.settings());
  EXPECT_EQ(result.settings()->brightness, 2);
  result.profile = 0;
  EXPECT_EQ(result.settings()->brightness, 1);
  // Profile numbers with no block give no settings instead of indexing out of bounds. The cases
  // are one past the end, a negative number, and 2^40, which is beyond 32 bits.
  for (std::int64_t missing : {std::int64_t{2}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    result.profile = missing;
    EXPECT_FALSE(result.settings()) << missing;
  }
}

TEST(ExternalConfigurationChange, EqualityNeedsTheSameKeyboardAndChange) {
  ProfileConfig block;
  const ExternalConfigurationChange change{summary(1).id, ConfigurationChange::profile(block)};
  EXPECT_EQ(change,
            (ExternalConfigurationChange{summary(1).id, ConfigurationChange::profile(block)}));
  // A different location makes the records unequal even though the change is identical.
  EXPECT_NE(change,
            (ExternalConfigurationChange{summary(2).id, ConfigurationChange::profile(block)}));
}

}  // namespace orvane::automation_request_tests
