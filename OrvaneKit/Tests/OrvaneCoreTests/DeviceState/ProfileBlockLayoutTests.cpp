/*
 * Tests `ProfileConfig`'s byte layout: reading each field at its fixed offset, the inverted speed
 * byte, key-lock bits, polling-rate codes, applying patches that touch only their listed fields,
 * round trips through settings, and `changedRanges`, which merges differing bytes into half-open
 * ranges within the writable prefix. A patterned block whose bytes all differ makes any stray
 * write visible, since each expected block is the pattern with only the listed offsets changed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OrvaneCore/DeviceState/ProfileConfig.hpp"

namespace orvane::profile_block_layout_tests {

namespace {

using Block = ProfileConfig::Block;
using Lock = ProfileConfig::KeyLock;

// A block whose every byte is distinct from its neighbours, so that a stray
// write anywhere shows.
ProfileConfig patterned() {
  // Byte i holds 0x80 + i, so no byte is zero and each byte's value differs from every other.
  ProfileConfig config;
  config.profile = 1;
  for (std::size_t i = 0; i < config.raw.size(); ++i) {
    config.raw[i] = static_cast<std::uint8_t>(0x80 + i);
  }
  return config;
}

// Starts from the pattern and overrides only the given offsets.
ProfileConfig withBytes(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  ProfileConfig config = patterned();
  for (auto [offset, value] : bytes) config.raw[offset] = value;
  return config;
}

ProfilePatch patchOf(ProfileSettings values, ProfileFieldSet fields) {
  return ProfilePatch(values, std::move(fields));
}

}  // namespace

TEST(ProfileBlockLayout, ReadsFields) {
  // For example, byte 1 0xC5 reads as effect 5 (its low six bits), bytes 34–35 0x2C 0x01 read
  // little-endian as 300, and 0xFF 0xFF as 65535.
  ProfileConfig config = withBytes(
      {{1, 0xC5},  {2, 7},  {3, 1},     {4, 9},     {5, 2},     {6, 0xFF},  {7, 0x72}, {8, 0},
       {22, 0x95}, {25, 1}, {26, 2},    {27, 3},    {28, 4},    {29, 5},    {30, 6},   {31, 7},
       {32, 8},    {33, 9}, {34, 0x2C}, {35, 0x01}, {36, 0xFF}, {37, 0xFF}, {53, 3},   {54, 200}});
  EXPECT_EQ(config.effect(), 5);
  EXPECT_EQ(config.brightness(), 7);
  // Stored speed 1 reads as 3, since speed is stored inverted from 4.
  EXPECT_EQ(config.speed(), 3);
  EXPECT_EQ(config.effectParameter(), 9);
  EXPECT_TRUE(config.randomColor());
  EXPECT_EQ(config.color(), (LEDColor{0xFF, 0x72, 0}));
  EXPECT_EQ(config.colorSlots(),
            (std::array<LEDColor, 3>{LEDColor{1, 2, 3}, LEDColor{4, 5, 6}, LEDColor{7, 8, 9}}));
  EXPECT_EQ(config.keyLocks(),
            (std::vector<Lock>{Lock::win, Lock::altF4, Lock::ctrlEsc, Lock::altEsc}));
  EXPECT_EQ(config.sleepSeconds(), 300);
  EXPECT_EQ(config.deepSleepMinutes(), 65535);
  EXPECT_EQ(config.wiredPollingCode(), 3);
  EXPECT_EQ(config.wirelessPollingCode(), 200);

  ProfileSettings settings = config.settings();
  // Brightness reads as 7 from the byte but appears as 4 in the settings, which clamp it to 0–4.
  EXPECT_EQ(settings, (ProfileSettings{5, 4, 3, true, {0xFF, 0x72, 0}, 300, 65535}));
}

TEST(ProfileBlockLayout, SpeedAndBrightnessBytes) {
  struct Case {
    std::uint8_t stored;
    int speed;
    int settingsBrightness;
  };
  // Speed is 4 minus the stored byte for 0–4 and 0 above that; the brightness accessor returns the
  // byte itself while settings clamp it to 4.
  const Case cases[] = {{0, 4, 0}, {1, 3, 1}, {4, 0, 4}, {5, 0, 4}, {9, 0, 4}, {255, 0, 4}};
  for (const auto& c : cases) {
    ProfileConfig config = withBytes({{2, c.stored}, {3, c.stored}});
    EXPECT_EQ(config.speed(), c.speed) << int(c.stored);
    EXPECT_EQ(config.settings().speed, c.speed) << int(c.stored);
    EXPECT_EQ(config.brightness(), c.stored);
    EXPECT_EQ(config.settings().brightness, c.settingsBrightness) << int(c.stored);
  }
}

TEST(ProfileBlockLayout, KeyLocks) {
  struct Case {
    std::uint8_t byte;
    std::vector<Lock> locks;
  };
  // Each lock's raw value is its bit number: 0x95 sets bits 0, 2, 4 and 7, giving win, altF4,
  // ctrlEsc and altEsc; 0x68 sets only bits 3, 5 and 6, which are not locks.
  const Case cases[] = {
      {0x00, {}},
      {0x08, {}},
      {0x68, {}},
      {0x95, {Lock::win, Lock::altF4, Lock::ctrlEsc, Lock::altEsc}},
      {0xFF, {Lock::win, Lock::altTab, Lock::altF4, Lock::ctrlEsc, Lock::altEsc}},
      {0x02, {Lock::altTab}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withBytes({{22, c.byte}}).keyLocks(), c.locks) << int(c.byte);
  }
  // Descriptions are checked in the order of allKeyLocks.
  const char* names[] = {"WIN", "ALT+TAB", "ALT+F4", "CTRL+ESC", "ALT+ESC"};
  for (std::size_t i = 0; i < ProfileConfig::allKeyLocks.size(); ++i) {
    EXPECT_EQ(description(ProfileConfig::allKeyLocks[i]), names[i]);
  }
  // The accepted raw values 0, 1, 2, 4 and 7 are exactly the lock bit numbers.
  for (int raw : {0, 1, 2, 4, 7}) {
    ASSERT_TRUE(ProfileConfig::keyLockFromRawValue(raw));
    EXPECT_EQ(static_cast<int>(*ProfileConfig::keyLockFromRawValue(raw)), raw);
  }
  // Raw values in between, beyond the range, negative, or the most negative int are all rejected.
  for (int raw : {3, 5, 6, 8, 64, -1, -2147483647 - 1}) {
    EXPECT_FALSE(ProfileConfig::keyLockFromRawValue(raw)) << raw;
  }
}

TEST(ProfileBlockLayout, PollingRates) {
  struct Case {
    int code;
    std::optional<int> rate;
  };
  // Codes 0, 3 and 6 map to 125, 1000 and 8000; code 7 and codes far outside gives no rate, with
  // no overflow at either int extreme.
  const Case cases[] = {
      {0, 125}, {3, 1000}, {6, 8000}, {7, {}}, {-1, {}}, {2147483647, {}}, {-2147483647 - 1, {}}};
  for (const auto& c : cases) EXPECT_EQ(ProfileConfig::pollingRate(c.code), c.rate) << c.code;
}

TEST(ProfileBlockLayout, ApplyingWritesOnlyTheListedFieldsBytes) {
  struct Case {
    const char* name;
    ProfileConfig before;
    ProfileSettings values;
    ProfileFieldSet fields;
    std::vector<std::pair<std::size_t, std::uint8_t>> written;  // every byte that may change
  };
  // Shared values for several cases; each case writes only the fields it lists.
  ProfileSettings v{7, 3, 1, false, {0x11, 0x22, 0x33}, 300, 15};
  // Worked bytes: effect 7 over 0xC5 keeps the top two bits, giving 0xC7; speed is stored as 4
  // minus the value and clamped; sleep is held to 30–300 except 0, and deep sleep to at least 15
  // and at most 300.
  const Case cases[] = {
      {"effect keeps top bits", withBytes({{1, 0xC5}}), v, {ProfileField::effect}, {{1, 0xC7}}},
      {"effect masked to six bits",
       withBytes({{1, 0xC5}}),
       ProfileSettings{0x45, 0, 0, false, {}, 0, 0},
       {ProfileField::effect},
       {{1, 0xC5}}},
      {"brightness", patterned(), v, {ProfileField::brightness}, {{2, 3}}},
      {"brightness clamped",
       patterned(),
       ProfileSettings{0, 7, 0, false, {}, 0, 0},
       {ProfileField::brightness},
       {{2, 4}}},
      {"speed 1", patterned(), v, {ProfileField::speed}, {{3, 3}}},
      {"speed 0", patterned(), ProfileSettings{}, {ProfileField::speed}, {{3, 4}}},
      {"speed 4",
       patterned(),
       ProfileSettings{0, 0, 4, false, {}, 0, 0},
       {ProfileField::speed},
       {{3, 0}}},
      {"speed clamped",
       patterned(),
       ProfileSettings{0, 0, -3, false, {}, 0, 0},
       {ProfileField::speed},
       {{3, 4}}},
      {"random on keeps non-zero",
       withBytes({{5, 0x02}}),
       ProfileSettings{0, 0, 0, true, {}, 0, 0},
       {ProfileField::randomColor},
       {{5, 0x02}}},
      {"random on over zero",
       withBytes({{5, 0}}),
       ProfileSettings{0, 0, 0, true, {}, 0, 0},
       {ProfileField::randomColor},
       {{5, 0xFF}}},
      {"random off", withBytes({{5, 0x02}}), v, {ProfileField::randomColor}, {{5, 0}}},
      {"colour", patterned(), v, {ProfileField::color}, {{6, 0x11}, {7, 0x22}, {8, 0x33}}},
      {"sleep 10 -> 30",
       patterned(),
       ProfileSettings{0, 0, 0, false, {}, 10, 0},
       {ProfileField::sleepSeconds},
       {{34, 0x1E}, {35, 0}}},
      {"sleep 0", patterned(), ProfileSettings{}, {ProfileField::sleepSeconds}, {{34, 0}, {35, 0}}},
      {"sleep 400 -> 300",
       patterned(),
       ProfileSettings{0, 0, 0, false, {}, 400, 0},
       {ProfileField::sleepSeconds},
       {{34, 0x2C}, {35, 0x01}}},
      {"deep sleep 5 -> 15",
       patterned(),
       ProfileSettings{0, 0, 0, false, {}, 0, 5},
       {ProfileField::deepSleepMinutes},
       {{36, 15}, {37, 0}}},
      {"deep sleep huge -> 300",
       patterned(),
       ProfileSettings{0, 0, 0, false, {}, 0, std::numeric_limits<std::int64_t>::max()},
       {ProfileField::deepSleepMinutes},
       {{36, 0x2C}, {37, 0x01}}},
      {"values but no fields", patterned(), v, {}, {}},
      {"everything",
       withBytes({{1, 0x40}, {5, 0}}),
       ProfileSettings{63, 4, 4, true, LEDColor::white, 60, 20},
       {kAllProfileFields.begin(), kAllProfileFields.end()},
       {{1, 0x7F},
        {2, 4},
        {3, 0},
        {5, 0xFF},
        {6, 0xFF},
        {7, 0xFF},
        {8, 0xFF},
        {34, 60},
        {35, 0},
        {36, 20},
        {37, 0}}},
  };
  for (const auto& c : cases) {
    // Only the listed offsets may differ from the pattern, so a write to any other byte fails the
    // comparison.
    Block expected = c.before.raw;
    for (auto [offset, value] : c.written) expected[offset] = value;
    Block actual = c.before.applying(patchOf(c.values, c.fields));
    EXPECT_EQ(actual, expected) << c.name;
  }
}

TEST(ProfileBlockLayout, PatchWithoutValuesChangesNothing) {
  ProfileConfig config = patterned();
  // Fields listed but no values supplied: applying then must leave every byte as it was.
  ProfilePatch fieldsOnly;
  fieldsOnly.fields = {kAllProfileFields.begin(), kAllProfileFields.end()};
  EXPECT_EQ(config.applying(fieldsOnly), config.raw);
  EXPECT_EQ(config.applying(ProfilePatch()), config.raw);
}

TEST(ProfileBlockLayout, SettingsSurviveAWriteAndReadBack) {
  // Every value lies inside its clamp, so reading back gives exactly what was written.
  ProfileSettings settings{12, 2, 3, false, {1, 2, 3}, 120, 60};
  ProfileConfig config = patterned();
  config.raw = config.applying(ProfilePatch(settings));
  EXPECT_EQ(config.settings(), settings);
}

TEST(ProfileBlockLayout, ChangedRanges) {
  struct Case {
    const char* name;
    std::vector<int> differences;
    int gap;
    std::vector<ByteRange> expected;
  };
  // Ranges are half-open; differences whose unchanged gap is at most `gap` merge (3 and 6 leave a
  // gap of 2), only the first 56 bytes count, and extreme gaps do not overflow.
  const Case cases[] = {
      {"identical", {}, 2, {}},
      {"3 and 6 merge", {3, 6}, 2, {{3, 7}}},
      {"3 and 7 stay apart", {3, 7}, 2, {{3, 4}, {7, 8}}},
      {"run", {3, 4, 5}, 2, {{3, 6}}},
      {"beyond the writable prefix", {60}, 2, {}},
      {"last writable byte", {55, 56, 63}, 2, {{55, 56}}},
      {"first byte", {0}, 2, {{0, 1}}},
      {"chain", {0, 3, 6, 9, 13}, 2, {{0, 10}, {13, 14}}},
      {"gap 0 merges adjacent only", {3, 4, 6}, 0, {{3, 5}, {6, 7}}},
      {"negative gap never merges", {3, 4}, -1, {{3, 4}, {4, 5}}},
      {"huge gap", {1, 50}, 2147483647, {{1, 51}}},
      {"most negative gap", {1, 2}, -2147483647 - 1, {{1, 2}, {2, 3}}},
  };
  ProfileConfig old = patterned();
  for (const auto& c : cases) {
    Block changed = old.raw;
    // Flipping the low bit makes exactly those offsets differ.
    for (int offset : c.differences) changed[static_cast<std::size_t>(offset)] ^= 0x01;
    EXPECT_EQ(old.changedRanges(changed, c.gap), c.expected) << c.name;
  }
}

TEST(ProfileBlockLayout, ChangedRangesAgainstShorterBlocks) {
  // A shorter block is compared only over its own length; an empty one gives no ranges.
  ProfileConfig old = patterned();
  std::vector<std::uint8_t> shorter(old.raw.begin(), old.raw.begin() + 10);
  shorter[9] ^= 1;
  EXPECT_EQ(old.changedRanges(shorter, 2), (std::vector<ByteRange>{{9, 10}}));
  EXPECT_EQ(old.changedRanges(std::vector<std::uint8_t>{}, 2), std::vector<ByteRange>{});
  // No patterned byte is zero, so all 56 writable bytes differ and form one range; bytes after 56
  // are ignored.
  std::vector<std::uint8_t> longer(100, 0);
  auto ranges = old.changedRanges(longer, 2);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0], (ByteRange{0, 56}));
  EXPECT_EQ(ranges[0].count(), 56);
}

}  // namespace orvane::profile_block_layout_tests
