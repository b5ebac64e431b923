/*
 * Checks ProfilePreset's file form: the exact pretty-printed bytes it writes, that reading gives
 * back an equal preset, and how lenient reading is. Any unreadable file is reported as a single
 * presetFormat OrvaneError. Other tests cover cutting names to a character limit, comparing names
 * in canonical form, and matching a preset to a keyboard by product ID. They also cover building a
 * ProfilePatch with only the fields a keyboard model offers. Tests start from the sample() preset
 * or the kSampleFile text and change one thing at a time.
 */
#include <gtest/gtest.h>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane::profile_preset_tests {

using namespace std::chrono;

namespace {

// Builds the reference preset that kSampleFile encodes; productID 0x01E2 is 482 in the file, and
// passing std::nullopt makes a preset meant for any model.
ProfilePreset sample(std::optional<std::uint16_t> productID = 0x01E2) {
  return ProfilePreset(*UUID::parse("0F8E2C3A-1B2D-4E5F-8A9B-0C1D2E3F4A5B"), "夜间/Night",
                       *parseIsoDate("2025-01-31T08:15:00Z"), productID,
                       ProfileSettings{2, 3, 1, false, LEDColor{255, 114, 0}, 60, 30});
}

// The exact bytes fileData() must produce: keys sorted, " : " between key and value, two-space
// indentation, and '/' written as "\/".
const char* kSampleFile = R"({
  "createdAt" : "2025-01-31T08:15:00Z",
  "id" : "0F8E2C3A-1B2D-4E5F-8A9B-0C1D2E3F4A5B",
  "name" : "夜间\/Night",
  "productID" : 482,
  "settings" : {
    "brightness" : 3,
    "color" : {
      "b" : 0,
      "g" : 114,
      "r" : 255
    },
    "deepSleepMinutes" : 30,
    "effect" : 2,
    "randomColor" : false,
    "sleepSeconds" : 60,
    "speed" : 1
  }
})";

// Every malformed input must surface as the same presetFormat error, whatever went wrong
// underneath; a successful read counts as a failure.
void expectPresetFormatError(const std::string& text) {
  try {
    ProfilePreset::fromFileData(text);
    ADD_FAILURE() << "read: " << text;
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::presetFormat("无法解析预设文件")) << text;
  }
}

}  // namespace

TEST(ProfilePreset, FileBytesAndRoundTrip) {
  // Byte-for-byte comparison, so any change in key order, spacing or escaping fails here.
  EXPECT_EQ(sample().fileData(), kSampleFile);
  EXPECT_EQ(ProfilePreset::fromFileData(kSampleFile), sample());
  auto anyModel = sample(std::nullopt);
  // A preset without a product ID leaves the key out entirely rather than writing null, and still
  // reads back equal.
  EXPECT_EQ(anyModel.fileData().find("productID"), std::string::npos);
  EXPECT_EQ(ProfilePreset::fromFileData(anyModel.fileData()), anyModel);
  EXPECT_EQ(ProfilePreset::fileExtension, "orvaneprofile");
}

TEST(ProfilePreset, CreatedAtKeepsWholeSeconds) {
  auto preset = sample();
  // Passes a createdAt 900 ms past the whole second.
  ProfilePreset fractional(preset.id, preset.name,
                           *parseIsoDate("2025-01-31T08:15:00Z") + milliseconds(900),
                           preset.productID, preset.settings);
  // A fresh preset is already whole seconds, so it reads back equal.
  EXPECT_EQ(fractional.createdAt, preset.createdAt);
  // Because the fraction was dropped when the preset was constructed, the written timestamp has no
  // fraction and reads back equal.
  EXPECT_EQ(ProfilePreset::fromFileData(fractional.fileData()), fractional);
}

TEST(ProfilePreset, ReadsLeniently) {
  Json file = parseJson(kSampleFile);
  // An unknown key, a null productID (read as none) and a lower-case UUID are all accepted.
  file["extra"] = 1;
  file["productID"] = nullptr;
  file["id"] = "0f8e2c3a-1b2d-4e5f-8a9b-0c1d2e3f4a5b";
  // Brightness 9 lies above the clamping range, yet reading keeps it as written: files are not
  // clamped on read.
  file["settings"]["brightness"] = 9;
  auto preset = ProfilePreset::fromFileData(file.dump());
  EXPECT_FALSE(preset.productID);
  EXPECT_EQ(preset.settings.brightness, 9);
  // The UUID read in lower case is written back in upper case.
  EXPECT_NE(preset.fileData().find("0F8E2C3A-1B2D-4E5F-8A9B-0C1D2E3F4A5B"), std::string::npos);
}

TEST(ProfilePreset, RejectsMalformedFiles) {
  expectPresetFormatError("");
  expectPresetFormatError("[]");
  expectPresetFormatError("{");
  // Each pair replaces one value in the sample file: a fractional-second or non-date createdAt, a
  // bad UUID, a non-string name, a product ID beyond 16 bits, an effect beyond a byte, a negative
  // channel, or a number where a boolean belongs.
  const std::vector<std::pair<std::string, Json>> replacements = {
      {"/createdAt", "2025-01-31T08:15:00.5Z"},
      {"/createdAt", "yesterday"},
      {"/id", "not-a-uuid"},
      {"/name", 5},
      {"/productID", 70000},
      {"/settings/effect", 300},
      {"/settings/color/r", -1},
      {"/settings/randomColor", 1},
  };
  for (const auto& [pointer, value] : replacements) {
    Json file = parseJson(kSampleFile);
    file[Json::json_pointer(pointer)] = value;
    expectPresetFormatError(file.dump());
  }
  // Removes one required key at a time; productID is absent from the list because it may be
  // missing.
  for (const char* pointer :
       {"/settings", "/settings/speed", "/settings/color/b", "/id", "/createdAt", "/name"}) {
    Json file = parseJson(kSampleFile);
    Json::json_pointer path(pointer);
    // The pointer is split into its parent object and last key so that only that member is erased.
    file[path.parent_pointer()].erase(path.back());
    expectPresetFormatError(file.dump());
  }
}

TEST(ProfilePreset, LongNamesAreCutToWhatARowCanShow) {
  std::string families;
  // Each family emoji is several code points joined into one character, and 300 of them exceed the
  // limit.
  for (int i = 0; i < 300; ++i) families += "👨‍👩‍👧‍👦";
  std::string limitFamilies;
  for (int i = 0; i < 256; ++i) limitFamilies += "👨‍👩‍👧‍👦";
  std::string chinese;
  for (int i = 0; i < 300; ++i) chinese += "键";
  std::string limitChinese;
  for (int i = 0; i < 256; ++i) limitChinese += "键";
  struct Case {
    const char* name;
    std::string given;
    std::string read;
  };
  // Names are cut to 256 user-visible characters: 4 MB of 'a' becomes 256 of them, a name of
  // exactly 256 is untouched, and multi-byte Chinese and multi-scalar emoji are counted per
  // character.
  const std::vector<Case> cases = {
      {"a name of 4 MB", std::string(4 << 20, 'a'), std::string(256, 'a')},
      {"256 characters are kept", std::string(256, 'b'), std::string(256, 'b')},
      {"Chinese is counted in characters, not bytes", chinese, limitChinese},
      {"an emoji family is one character", families, limitFamilies},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json file = parseJson(kSampleFile);
    file["name"] = c.given;
    EXPECT_EQ(ProfilePreset::fromFileData(file.dump()).name, c.read);
  }
  // One character of endless combining marks is cut between scalars, within
  // the byte limit.
  std::string marks = "a";
  // A single character of 100001 scalars: one byte for 'a' and two bytes for each U+0301.
  for (int i = 0; i < 100000; ++i) marks += "\u0301";
  Json file = parseJson(kSampleFile);
  file["name"] = marks;
  const std::string read = ProfilePreset::fromFileData(file.dump()).name;
  // The character cannot be kept whole, so it is cut at a scalar boundary; with one one-byte
  // scalar followed by two-byte ones, the expected length is one byte under nameByteLimit.
  EXPECT_EQ(read.size(), ProfilePreset::nameByteLimit - 1);
  EXPECT_EQ(read, marks.substr(0, ProfilePreset::nameByteLimit - 1));
}

TEST(ProfilePreset, NamesCompareCanonically) {
  auto a = sample();
  auto b = sample();
  // Precomposed é and e plus a combining acute are equal once normalised; plain "Cafe" is not.
  a.name = "Caf\u00E9";
  b.name = "Cafe\u0301";
  EXPECT_EQ(a, b);
  b.name = "Cafe";
  EXPECT_NE(a, b);
}

TEST(ProfilePreset, CompatibilityAndPatch) {
  // Only the second field of the id, the product ID 0x01E2, must match the preset's; a preset with
  // no product ID fits any keyboard.
  KeyboardSummary keyboard{{0x1234, 0x01E2, 1}, "", "", std::nullopt, "", 0, {}};
  EXPECT_TRUE(sample().isCompatible(keyboard));  // the vendor ID is not compared
  EXPECT_TRUE(sample(std::nullopt).isCompatible(keyboard));
  keyboard.id.productID = 0x01E6;
  EXPECT_FALSE(sample().isCompatible(keyboard));

  // Looking up a wired model without lighting gives a patch with no fields and no values.
  const KeyboardModel* wiredNoLight = KeyboardModel::findRow(0x046A, 0x0077);
  ASSERT_TRUE(wiredNoLight);
  auto empty = sample().patch(*wiredNoLight);
  EXPECT_TRUE(empty.fields.empty());
  EXPECT_FALSE(empty.values);

  auto preset = sample();
  // Effect 5 is set so that patch() has to leave out the one field this model does not offer.
  preset.settings.effect = 5;  // not offered by the TAROK 75
  auto patch = preset.patch(KeyboardModel::tarok75());
  // The patch lists the six fields the model supports, excluding effect, yet carries the whole
  // settings as its values.
  EXPECT_EQ(patch.fields,
            (ProfileFieldSet{ProfileField::brightness, ProfileField::speed,
                             ProfileField::randomColor, ProfileField::color,
                             ProfileField::sleepSeconds, ProfileField::deepSleepMinutes}));
  EXPECT_EQ(patch.values, preset.settings);
}

}  // namespace orvane::profile_preset_tests
