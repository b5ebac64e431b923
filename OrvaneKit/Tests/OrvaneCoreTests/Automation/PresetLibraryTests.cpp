/*
 * Tests PresetLibrary against an in-memory store and a fixed clock. Saving trims and validates the
 * name, clamps the settings, and stamps the keyboard's product and the current time. Importing
 * parses JSON, assigns a fresh identifier and caps the name length. Bad input and store errors
 * leave the store empty. gtest builds a new fixture for each test, so no two tests share a store.
 */
#include "OrvaneCore/Automation/PresetLibrary.hpp"

#include <gtest/gtest.h>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/InMemoryPresetStore.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane::preset_library_tests {

using orvane::testing::InMemoryPresetStore;
using orvane::testing::thrownError;

namespace {

// This is the value the fixture's clock returns, so every save stamps exactly this time and
// createdAt can be compared for equality.
const auto kNow = *parseIsoDate("2026-03-04T05:06:07Z");

// Only the identifier is filled in; the save test expects its second field, 0x01E2, to come back
// as the preset's productID.
KeyboardSummary keyboard() {
  KeyboardSummary summary;
  summary.id = KeyboardID{0x046A, 0x01E2, 7};
  return summary;
}

// This is a well-formed exported preset with an empty name. The import test expects settings that
// differ from the raw values here (nothing in the expectation is 1000 or -2), so import must
// normalise the settings rather than copy them.
const char* kFile =
    R"({"createdAt":"2025-01-31T08:15:00Z","id":"0F8E2C3A-1B2D-4E5F-8A9B-0C1D2E3F4A5B",
"name":"","settings":{"brightness":9,"color":{"b":0,"g":114,"r":255},"deepSleepMinutes":5,
"effect":2,"randomColor":false,"sleepSeconds":1000,"speed":-2}})";

}  // namespace

class PresetLibraryTest : public ::testing::Test {
 public:
  std::shared_ptr<InMemoryPresetStore> store = std::make_shared<InMemoryPresetStore>();
  // The clock lambda always returns kNow, which makes createdAt deterministic for presets created
  // by save.
  PresetLibrary library{store, [] { return kNow; }};
};

TEST_F(PresetLibraryTest, SaveTrimsClampsAndStamps) {
  ProfileSettings settings{3, 9, -1, true, LEDColor{1, 2, 3}, 10, 500};
  // Leading and trailing spaces, newlines and tabs are stripped while the inner text is kept, and
  // the stored settings are settings.clamped() rather than the values passed in.
  const auto preset = library.save(" \n 夜间 \t\n", settings, keyboard());
  EXPECT_EQ(preset.name, "夜间");
  EXPECT_EQ(preset.productID, 0x01E2);
  EXPECT_EQ(preset.createdAt, kNow);
  EXPECT_EQ(preset.settings, settings.clamped());
  EXPECT_EQ(library.list(), std::vector<ProfilePreset>{preset});
}

TEST_F(PresetLibraryTest, BlankNameStoresNothing) {
  for (const char* name : {"", "   ", "\n\t", "\u3000"}) {
    EXPECT_EQ(thrownError<OrvaneError>([&] { library.save(name, {}, keyboard()); }),
              OrvaneError::presetFormat("预设名称为空"));
  }
  EXPECT_TRUE(library.list().empty());
}

TEST_F(PresetLibraryTest, ImportGivesNewIdentifiersAndKeepsTheRest) {
  // Importing the same file twice stores two presets, because each import gets a new UUID instead
  // of the one written in the file.
  const auto first = library.importPreset(kFile);
  const auto second = library.importPreset(kFile);
  const auto inFile = *UUID::parse("0F8E2C3A-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
  EXPECT_NE(first.id, second.id);
  EXPECT_NE(first.id, inFile);
  EXPECT_NE(second.id, inFile);
  EXPECT_EQ(first.name, "");
  // Imported presets carry no productID, and their createdAt comes from the file rather than from
  // the clock.
  EXPECT_FALSE(first.productID);
  EXPECT_EQ(first.createdAt, *parseIsoDate("2025-01-31T08:15:00Z"));
  EXPECT_EQ(first.settings, (ProfileSettings{2, 4, 0, false, LEDColor{255, 114, 0}, 300, 15}));
  EXPECT_EQ(library.list().size(), 2u);
}

TEST_F(PresetLibraryTest, ImportCutsAHugeNameBeforeStoringIt) {
  Json file = parseJson(kFile);
  // 4 << 20 is 4,194,304 characters. The check below confirms that the copy in the store, not only
  // the returned preset, is cut to nameCharacterLimit.
  file["name"] = std::string(4 << 20, 'x');
  const auto imported = library.importPreset(file.dump());
  EXPECT_EQ(imported.name, std::string(ProfilePreset::nameCharacterLimit, 'x'));
  ASSERT_EQ(store->list().size(), 1u);
  EXPECT_EQ(store->list()[0].name, imported.name);
}

TEST_F(PresetLibraryTest, UnreadableFilesStoreNothing) {
  // Empty text, an empty object, a date not in ISO form and an object without settings all produce
  // the same presetFormat error.
  const std::string bad[] = {
      "",
      "{}",
      R"({"createdAt":"31.01.2025","id":"0F8E2C3A-1B2D-4E5F-8A9B-0C1D2E3F4A5B","name":"x",)"
      R"("settings":{"brightness":1,"color":{"b":0,"g":0,"r":0},"deepSleepMinutes":0,)"
      R"("effect":2,"randomColor":false,"sleepSeconds":0,"speed":1}})",
      R"({"createdAt":"2025-01-31T08:15:00Z","id":"0F8E2C3A-1B2D-4E5F-8A9B-0C1D2E3F4A5B","name":"x"})",
  };
  for (const auto& data : bad) {
    EXPECT_EQ(thrownError<OrvaneError>([&] { library.importPreset(data); }),
              OrvaneError::presetFormat("无法解析预设文件"))
        << data;
  }
  EXPECT_TRUE(library.list().empty());
}

TEST_F(PresetLibraryTest, StoreFailuresPassThrough) {
  // While a failure is set, each library call below rethrows the store's error unchanged; remove
  // throws even for an identifier that was never saved.
  store->fail(OrvaneError::storage("disk full"));
  EXPECT_EQ(thrownError<OrvaneError>([&] { library.save("x", {}, keyboard()); }),
            OrvaneError::storage("disk full"));
  EXPECT_EQ(thrownError<OrvaneError>([&] { library.importPreset(kFile); }),
            OrvaneError::storage("disk full"));
  EXPECT_EQ(thrownError<OrvaneError>([&] { library.remove(UUID::random()); }),
            OrvaneError::storage("disk full"));
  // Clearing the failure and listing shows that the failed save and import left nothing behind.
  store->fail(std::nullopt);
  EXPECT_TRUE(library.list().empty());
}

TEST_F(PresetLibraryTest, RemoveDeletesByIdentifier) {
  const auto kept = library.save("a", {}, keyboard());
  const auto removed = library.save("b", {}, keyboard());
  // Only the preset with the matching id goes; the other one stays unchanged.
  library.remove(removed.id);
  EXPECT_EQ(library.list(), std::vector<ProfilePreset>{kept});
}

}  // namespace orvane::preset_library_tests
