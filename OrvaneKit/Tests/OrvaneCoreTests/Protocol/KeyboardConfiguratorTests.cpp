/*
 * Checks that KeyboardConfigurator reads a keyboard's configuration space, writes only the changed
 * byte ranges between beginConfig and endConfig, reads them back to verify, and closes the channel
 * exactly once. The fixture owns a channel provider with two keyboards, a diagnostics recorder,
 * and a configurator wired to both. Many tests rebuild a keyboard with provider->add for each
 * case, then inspect the reports it received, its stored bytes and the finished diagnostic spans.
 * Validation is expected to fail before any channel is opened. Device faults, read-back mismatches
 * and cancellation are expected to still end the configuration.
 */
#include "OrvaneCore/Protocol/KeyboardConfigurator.hpp"

#include <gtest/gtest.h>

#include "../Support/FakeKeyboardChannel.hpp"
#include "../Support/RecordingDiagnostics.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/VendorPacket.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"
#include "VendorRequests.hpp"

namespace orvane::keyboard_configurator_tests {

using orvane::testing::FakeKeyboardChannel;
using orvane::testing::FakeKeyboardChannelProvider;
using orvane::testing::RecordingDiagnostics;
using orvane::testing::thrownError;
using namespace orvane::testing::vendor;
using Bytes = std::vector<std::uint8_t>;

namespace {

const KeyboardID kTarok{0x046A, 0x01E2, 0x01100000};        // wireless RGB with sleep
const KeyboardID kSingleColor{0x046A, 0x00B4, 0x01200000};  // wired, single colour
// This product id is outside the model catalog, so apply reports unsupportedModel for it.
const KeyboardID kUnknown{0x046A, 0x9999, 0x01300000};

// Only id and product are set; the configurator picks the model from the id.
KeyboardSummary summary(KeyboardID id) {
  KeyboardSummary keyboard;
  keyboard.id = id;
  keyboard.product = "Keyboard";
  return keyboard;
}

struct Write {
  int length;
  int offset;
  friend bool operator==(const Write&, const Write&) = default;
};

// Byte 3 of a report is the command, byte 4 the length, and bytes 5-6 a little-endian offset. For
// example, a report ending in kWrite, 2, 66, 0 gives {2, 66}. Every report must have at least
// seven bytes.
std::vector<Write> writesOf(const std::vector<Bytes>& reports) {
  std::vector<Write> writes;
  for (const auto& report : reports) {
    if (report[3] == kWrite) writes.push_back({report[4], report[5] | (report[6] << 8)});
  }
  return writes;
}

class KeyboardConfiguratorTest : public ::testing::Test {
 public:
  std::shared_ptr<FakeKeyboardChannelProvider> provider =
      std::make_shared<FakeKeyboardChannelProvider>();
  // Member order matters: provider exists before the keyboards are added, and recorder exists
  // before configurator takes its port.
  std::shared_ptr<FakeKeyboardChannel> tarok = provider->add(kTarok);
  std::shared_ptr<FakeKeyboardChannel> singleColor = provider->add(kSingleColor);
  RecordingDiagnostics recorder;
  KeyboardConfigurator configurator{provider, recorder.port()};

  // Reads the keyboard's current block, so intents built from it change only the fields a test
  // edits.
  ProfileSettings stored(int profile) const { return tarok->profileBlock(profile).settings(); }

  // The finished event of the outermost span of `operation`.
  std::optional<DiagnosticEvent> finished(DiagnosticOperation operation) const {
    // Returns the first finished event in recorded order, or nullopt when no span of that
    // operation finished.
    for (const auto& event : recorder.events(DiagnosticPhase::finished)) {
      if (event.operation == operation) return event;
    }
    return std::nullopt;
  }
};

ProfilePatch patchOf(ProfileSettings values, ProfileFieldSet fields) {
  return ProfilePatch(values, std::move(fields));
}

}  // namespace

// Profile blocks are 64 bytes starting at 0, 64 and 128. Within a block, effect is at 1,
// brightness 2, speed 3, random colour 5, colour 6 to 8 and the sleep timer 34. The active profile
// sits at byte 0 of the space. So profile 1 brightness plus speed gives one two-byte write at 66.
TEST_F(KeyboardConfiguratorTest, ApplyWritesOnlyTheBytesThatDiffer) {
  struct Case {
    const char* name;
    std::uint8_t active;
    std::function<ConfigurationIntent(const KeyboardConfiguratorTest&)> intent;
    std::vector<Write> writes;  // empty: nothing sent after the read
    DiagnosticOperation operation;
    int activeAfter;
  };
  // Copies the settings, applies the edit, and returns the copy, leaving the stored values
  // untouched.
  auto with = [](ProfileSettings s, auto edit) {
    edit(s);
    return s;
  };
  const std::vector<Case> cases = {
      {"a patch that changes nothing",
       0,
       [&](const auto& t) {
         return ConfigurationIntent::withProfilePatch(
             1, patchOf(t.stored(1), {ProfileField::brightness}));
       },
       {},
       DiagnosticOperation::configurationWrite,
       0},
      {"the active profile already active",
       1,
       [](const auto&) { return ConfigurationIntent::withActiveProfile(1); },
       {},
       DiagnosticOperation::profileActivate,
       1},
      {"brightness and speed of profile 1: bytes 2-3 at 66",
       0,
       [&](const auto& t) {
         return ConfigurationIntent::withProfilePatch(
             1, patchOf(with(t.stored(1), [](auto& s) { s.brightness = 4, s.speed = 0; }),
                        {ProfileField::brightness, ProfileField::speed}));
       },
       {{2, 66}},
       DiagnosticOperation::configurationWrite,
       0},
      {"effect and random colour: too far apart to merge",
       0,
       [&](const auto& t) {
         return ConfigurationIntent::withProfilePatch(
             1, patchOf(with(t.stored(1), [](auto& s) { s.effect = 0, s.randomColor = true; }),
                        {ProfileField::effect, ProfileField::randomColor}));
       },
       {{1, 65}, {1, 69}},
       DiagnosticOperation::configurationWrite,
       0},
      {"only a profile switch",
       0,
       [](const auto&) { return ConfigurationIntent::withActiveProfile(2); },
       {{1, 0}},
       DiagnosticOperation::profileActivate,
       2},
      {"patches of two profiles and a switch: profiles ascending, the switch last",
       0,
       [&](const auto& t) {
         // Profile 2 brightness lands at 128 + 2 = 130 and profile 0 colour at 6 with length 3.
         // The expected order puts profile 0 before profile 2, then the switch at 0.
         auto intent = ConfigurationIntent::withPatches(
             {{2, patchOf(with(t.stored(2), [](auto& s) { s.brightness = 0; }),
                          {ProfileField::brightness})},
              {0, patchOf(with(t.stored(0),
                               [](auto& s) {
                                 s.color = LEDColor{1, 2, 3};
                               }),
                          {ProfileField::color})}},
             1, std::nullopt);
         return intent;
       },
       {{3, 6}, {1, 130}, {1, 0}},
       DiagnosticOperation::configurationWrite,
       1},
      {"a patch of whichever profile is active",
       1,
       [&](const auto& t) {
         return ConfigurationIntent::withActivePatch(patchOf(
             with(t.stored(1), [](auto& s) { s.brightness = 0; }), {ProfileField::brightness}));
       },
       {{1, 66}},
       DiagnosticOperation::configurationWrite,
       1},
      {"an active patch follows the switch",
       0,
       [&](const auto& t) {
         auto intent = ConfigurationIntent::withActivePatch(patchOf(
             with(t.stored(2), [](auto& s) { s.brightness = 0; }), {ProfileField::brightness}));
         // Switching to 2 makes the active patch apply to profile 2, so its brightness goes to
         // 130, ahead of the switch.
         intent.activeProfile = 2;
         return intent;
       },
       {{1, 130}, {1, 0}},
       DiagnosticOperation::configurationWrite,
       2},
      {"timers clamped before they are written",
       0,
       [&](const auto& t) {
         return ConfigurationIntent::withProfilePatch(
             0, patchOf(with(t.stored(0), [](auto& s) { s.sleepSeconds = 5; }),
                        {ProfileField::sleepSeconds}));
       },
       {{1, 34}},
       DiagnosticOperation::configurationWrite,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh keyboard for each case, so earlier writes and close counts do not carry over.
    tarok = provider->add(kTarok);
    tarok->setActiveProfile(c.active);
    // The intent is built after the active profile is set and from this keyboard's stored values.
    const auto intent = c.intent(*this);
    recorder = RecordingDiagnostics();
    // Rebuilt together with the recorder so that each case's spans land in a recorder of their
    // own.
    configurator = KeyboardConfigurator(provider, recorder.port());

    const auto result = configurator.apply(intent, summary(kTarok));

    const auto sent = tarok->sentReports();
    EXPECT_EQ(writesOf(sent), c.writes);
    // With no writes, only the configuration read is sent. Otherwise the read is followed by
    // begin, the writes, end and a full read-back.
    if (c.writes.empty()) {
      EXPECT_EQ(tarok->sentCommands(), kReadConfiguration);
    } else {
      Commands writes(c.writes.size(), kWrite);
      EXPECT_EQ(tarok->sentCommands(),
                concat({kReadConfiguration, {kBegin}, writes, {kEnd}, kReadConfiguration}));
    }
    // Every write carries exactly the bytes the keyboard holds afterwards.
    const Bytes space = tarok->configSpace();
    for (const auto& report : sent) {
      if (report[3] != kWrite) continue;
      // For each write, the bytes now stored at its offset and length are rebuilt and compared
      // with the whole packet. A clamped timer is therefore checked against the value the keyboard
      // kept.
      const int offset = report[5] | (report[6] << 8);
      const Bytes bytes(space.begin() + offset, space.begin() + offset + report[4]);
      EXPECT_EQ(report, VendorPacket::write(bytes, offset, 4));
    }
    EXPECT_EQ(result.activeProfile, c.activeAfter);
    ASSERT_EQ(result.profiles.size(), 3u);
    for (const auto& block : result.profiles) EXPECT_EQ(block, tarok->profileBlock(block.profile));
    EXPECT_TRUE(tarok->isClosed());
    EXPECT_EQ(tarok->closeCount(), 1);

    const auto span = finished(c.operation);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->outcome,
              c.writes.empty() ? DiagnosticOutcome::noChange : DiagnosticOutcome::success);
    // A read-back span exists only when something was written.
    EXPECT_EQ(finished(DiagnosticOperation::configurationReadBack).has_value(), !c.writes.empty());
  }
  // Checks the channel the configurator opens: the keyboard, its vendor usage page, and the same
  // value 4 that the packets are built with.
  EXPECT_EQ(provider->openings().back(), (FakeKeyboardChannelProvider::Opening{kTarok, 0xFF1C, 4}));
}

TEST_F(KeyboardConfiguratorTest, ValidationFailsBeforeAnythingIsOpened) {
  ProfileSettings values;
  // A base effect for every case; each case lists only the fields it patches.
  values.effect = 3;
  auto effect = [&](std::uint8_t code) {
    ProfileSettings s = values;
    s.effect = code;
    return patchOf(s, {ProfileField::effect});
  };
  struct Case {
    const char* name;
    KeyboardID keyboard;
    ConfigurationIntent intent;
    OrvaneError error;
  };
  // Brightness appears in the second case's list but not in its message, so the single-colour
  // model supports it. Effect codes are shown as 0x plus upper-case hex, and profiles -1 and 3
  // both fall outside the three profiles.
  const std::vector<Case> cases = {
      {"colour on a single-colour model", kSingleColor,
       ConfigurationIntent::withProfilePatch(0, patchOf(values, {ProfileField::color})),
       OrvaneError::unsupportedSetting("QV BOARD 1.0 TKL BL 不支持修改 color")},
      {"several unsupported fields, sorted by name", kSingleColor,
       ConfigurationIntent::withProfilePatch(
           0, patchOf(values,
                      {ProfileField::sleepSeconds, ProfileField::randomColor, ProfileField::color,
                       ProfileField::deepSleepMinutes, ProfileField::brightness})),
       OrvaneError::unsupportedSetting(
           "QV BOARD 1.0 TKL BL 不支持修改 color、deepSleepMinutes、randomColor、sleepSeconds")},
      {"an active patch is checked too", kSingleColor,
       ConfigurationIntent::withActivePatch(patchOf(values, {ProfileField::sleepSeconds})),
       OrvaneError::unsupportedSetting("QV BOARD 1.0 TKL BL 不支持修改 sleepSeconds")},
      {"an effect the model lacks", kTarok, ConfigurationIntent::withProfilePatch(1, effect(0x04)),
       OrvaneError::unsupportedSetting("QV TAROK 75 不支持灯效值 0x04")},
      {"an effect code in upper-case hex", kTarok,
       ConfigurationIntent::withActivePatch(effect(0xAB)),
       OrvaneError::unsupportedSetting("QV TAROK 75 不支持灯效值 0xAB")},
      {"profile 3 of three", kTarok,
       ConfigurationIntent::withProfilePatch(3, patchOf(values, {ProfileField::brightness})),
       OrvaneError::unsupportedSetting("QV TAROK 75 只有 3 个配置档")},
      {"profile -1", kTarok,
       ConfigurationIntent::withProfilePatch(-1, patchOf(values, {ProfileField::brightness})),
       OrvaneError::unsupportedSetting("QV TAROK 75 只有 3 个配置档")},
      {"switch to profile 3", kTarok, ConfigurationIntent::withActiveProfile(3),
       OrvaneError::unsupportedSetting("QV TAROK 75 只有 3 个配置档")},
      {"a model outside the catalog", kUnknown, ConfigurationIntent::withActiveProfile(0),
       OrvaneError::unsupportedModel()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(thrownError<OrvaneError>([&] { configurator.apply(c.intent, summary(c.keyboard)); }),
              c.error);
  }
  // Apply validates before it opens anything or starts a span, so none of the failures above leave
  // a trace.
  EXPECT_TRUE(provider->openings().empty());
  EXPECT_TRUE(recorder.events().empty());

  // The same checks guard the narrow operations, inside their spans.
  EXPECT_EQ(thrownError<OrvaneError>([&] { configurator.activateProfile(3, summary(kTarok)); }),
            OrvaneError::unsupportedSetting("QV TAROK 75 只有 3 个配置档"));
  EXPECT_EQ(thrownError<OrvaneError>(
                [&] { configurator.writeProfile(0, effect(0x04), summary(kTarok)); }),
            OrvaneError::unsupportedSetting("QV TAROK 75 不支持灯效值 0x04"));
  EXPECT_EQ(thrownError<OrvaneError>(
                [&] { configurator.writeProfile(0, ProfilePatch(), summary(kUnknown)); }),
            OrvaneError::unsupportedModel());
  EXPECT_TRUE(provider->openings().empty());
  ASSERT_TRUE(finished(DiagnosticOperation::profileActivate));
  EXPECT_EQ(finished(DiagnosticOperation::profileActivate)->outcome, DiagnosticOutcome::failed);

  // Supported: no effect lookup without values, and every listed effect passes.
  EXPECT_NO_THROW(KeyboardConfigurator::validatePatch(
      ProfilePatch(std::nullopt, {ProfileField::effect}), KeyboardModel::tarok75()));
  for (const auto& listed : KeyboardModel::tarok75().lightingEffects) {
    EXPECT_NO_THROW(
        KeyboardConfigurator::validatePatch(effect(listed.rawValue), KeyboardModel::tarok75()));
  }
}

TEST_F(KeyboardConfiguratorTest, FailuresAfterOpeningCloseTheChannelAndEndTheConfiguration) {
  ProfileSettings values = stored(1);
  values.brightness = 0;
  // Profile 1 brightness at 66, so every case that reaches the write stage sends exactly one
  // write.
  const auto intent =
      ConfigurationIntent::withProfilePatch(1, patchOf(values, {ProfileField::brightness}));
  struct Case {
    const char* name;
    std::function<void(FakeKeyboardChannel&)> fault;
    OrvaneError error;
    Commands commands;
  };
  // A failed write, or a write with no reply, still gets endConfig. A failed endConfig is reported
  // even after good writes. A refused begin sends nothing more. Read failures stop after the first
  // read. Writes the keyboard ignores surface only at read-back.
  const std::vector<Case> cases = {
      {"a rejected write is followed by endConfig", [](auto& k) { k.rejectCommand(kWrite); },
       OrvaneError::deviceRejected(6, 0xFE), concat({kReadConfiguration, {kBegin, kWrite, kEnd}})},
      {"a write without reply is followed by endConfig", [](auto& k) { k.silenceCommand(kWrite); },
       OrvaneError::timeout("命令 0x06 无回复"),
       concat({kReadConfiguration, {kBegin, kWrite, kEnd}})},
      {"a failed endConfig after good writes is reported",
       [](auto& k) { k.rejectCommand(kEnd, 0xFF); }, OrvaneError::deviceRejected(2, 0xFF),
       concat({kReadConfiguration, {kBegin, kWrite, kEnd}})},
      {"a refused beginConfig sends no endConfig", [](auto& k) { k.rejectCommand(kBegin); },
       OrvaneError::deviceRejected(1, 0xFE), concat({kReadConfiguration, {kBegin}})},
      {"a silent keyboard times out while reading",
       [](auto& k) { k.silenceCommand(kRead); },
       OrvaneError::timeout("命令 0x05 无回复"),
       {kRead}},
      {"the keyboard disappears",
       [](auto& k) { k.failReceives(OrvaneError::disconnected()); },
       OrvaneError::disconnected(),
       {kRead}},
      {"writes ignored by the keyboard", [](auto& k) { k.ignoreWrites(); },
       OrvaneError::writeNotApplied("读回的配置与写入不一致"),
       concat({kReadConfiguration, {kBegin, kWrite, kEnd}, kReadConfiguration})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tarok = provider->add(kTarok);
    c.fault(*tarok);
    EXPECT_EQ(thrownError<OrvaneError>([&] { configurator.apply(intent, summary(kTarok)); }),
              c.error);
    EXPECT_EQ(tarok->sentCommands(), c.commands);
    // Whatever the fault, the channel is closed exactly once.
    EXPECT_EQ(tarok->closeCount(), 1);
  }

  // The provider's error passes unchanged and nothing is sent.
  provider->failOpen(OrvaneError::deviceBusy(DeviceBusyReason::updatingFirmware));
  tarok = provider->add(kTarok);
  EXPECT_EQ(thrownError<OrvaneError>([&] { configurator.apply(intent, summary(kTarok)); }),
            OrvaneError::deviceBusy(DeviceBusyReason::updatingFirmware));
  EXPECT_TRUE(tarok->sentReports().empty());
  const auto span = finished(DiagnosticOperation::configurationWrite);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->outcome, DiagnosticOutcome::failed);
}

TEST_F(KeyboardConfiguratorTest, ReadBackComparesOnlyWhatWasAskedFor) {
  // The switch did not happen.
  tarok->ignoreWrites();
  EXPECT_EQ(thrownError<OrvaneError>([&] {
              configurator.apply(ConfigurationIntent::withActiveProfile(2), summary(kTarok));
            }),
            OrvaneError::writeNotApplied("键盘未切换到指定配置档"));

  // The keyboard changes a field nobody asked for: not a failure.
  tarok = provider->add(kTarok);
  tarok->setSendHook([&](const Bytes& request) {
    // The hook fires when endConfig is sent, so the change shows up in the read-back but was never
    // asked for.
    if (request[3] == kEnd) tarok->setByte(64 + 34, 0x5A);  // profile 1's sleep timer
  });
  ProfileSettings values = stored(1);
  values.brightness = 1;
  const auto result = configurator.apply(
      ConfigurationIntent::withProfilePatch(1, patchOf(values, {ProfileField::brightness})),
      summary(kTarok));
  EXPECT_EQ(result.profile(1)->settings().brightness, 1);
  // The returned block holds the changed byte as read back, which differs from untouched profile
  // 2's value.
  EXPECT_NE(result.profile(1)->settings().sleepSeconds, stored(2).sleepSeconds);
}

TEST_F(KeyboardConfiguratorTest, CancellationDuringAWriteStillEndsTheConfiguration) {
  std::stop_source source;
  // Installs the stop token in this thread's TaskContext, which the configurator checks between
  // steps.
  TaskContext::StopScope scope(source.get_token());
  tarok->setSendHook([&](const Bytes& request) {
    if (request[3] == kWrite) source.request_stop();
  });
  // Brightness at 2 and colour at 6 to 8 are as far apart as effect and random colour above, so
  // two writes are planned. The stop requested on the first write keeps the second from being
  // sent.
  ProfileSettings values = stored(0);
  values.brightness = 0;
  values.color = LEDColor{9, 9, 9};
  EXPECT_THROW(
      configurator.apply(ConfigurationIntent::withProfilePatch(
                             0, patchOf(values, {ProfileField::brightness, ProfileField::color})),
                         summary(kTarok)),
      CancellationError);
  EXPECT_EQ(tarok->sentCommands(), concat({kReadConfiguration, {kBegin, kWrite, kEnd}}));
  EXPECT_EQ(tarok->closeCount(), 1);
  const auto span = finished(DiagnosticOperation::configurationWrite);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->outcome, DiagnosticOutcome::cancelled);

  // A task cancelled before it starts opens nothing.
  tarok = provider->add(kTarok);
  // The scope still holds the requested stop, so the call is cancelled before it opens or sends
  // anything.
  EXPECT_THROW(configurator.activateProfile(1, summary(kTarok)), CancellationError);
  EXPECT_TRUE(tarok->sentReports().empty());
}

TEST_F(KeyboardConfiguratorTest, ActivateProfile) {
  const auto result = configurator.activateProfile(2, summary(kTarok));
  EXPECT_EQ(result.activeProfile, 2);
  EXPECT_EQ(result.profiles.size(), 3u);
  const auto sent = tarok->sentReports();
  // Begin, one write and end, followed by the seven reports of the full read-back. activateProfile
  // does not read before it writes.
  ASSERT_EQ(sent.size(), 3u + 7u);
  EXPECT_EQ(sent[0], VendorPacket::command(VendorCommand::beginConfig, 4));
  // A one-byte write of the profile index (2) at offset 0.
  EXPECT_EQ(sent[1], VendorPacket::write(Bytes{2}, 0, 4));
  EXPECT_EQ(sent[2], VendorPacket::command(VendorCommand::endConfig, 4));
  EXPECT_EQ(tarok->closeCount(), 1);
  auto span = finished(DiagnosticOperation::profileActivate);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->outcome, DiagnosticOutcome::success);
  const auto began = recorder.events(DiagnosticPhase::began);
  ASSERT_FALSE(began.empty());
  EXPECT_EQ(began[0].metrics, DiagnosticMetrics{.profile = 2});

  // A keyboard that stays where it was; profiles are shown counted from 1.
  tarok = provider->add(kTarok);
  tarok->setActiveProfile(1);
  tarok->ignoreWrites();
  // The keyboard stays on index 1, which the message shows as 2.
  EXPECT_EQ(thrownError<OrvaneError>([&] { configurator.activateProfile(0, summary(kTarok)); }),
            OrvaneError::writeNotApplied("键盘仍停留在配置 2"));
  EXPECT_EQ(tarok->closeCount(), 1);

  // A rejected write still ends the configuration.
  tarok = provider->add(kTarok);
  tarok->rejectCommand(kWrite);
  EXPECT_EQ(thrownError<OrvaneError>([&] { configurator.activateProfile(1, summary(kTarok)); }),
            OrvaneError::deviceRejected(6, 0xFE));
  // No read-back follows the rejected write.
  EXPECT_EQ(tarok->sentCommands(), (Commands{kBegin, kWrite, kEnd}));
}

TEST_F(KeyboardConfiguratorTest, WriteProfile) {
  // No fields: the block alone, in two reads.
  const auto unchanged = configurator.writeProfile(2, ProfilePatch(), summary(kTarok));
  EXPECT_FALSE(unchanged.written);
  EXPECT_EQ(unchanged.config, tarok->profileBlock(2));
  EXPECT_EQ(tarok->sentReports(),
            (std::vector<Bytes>{VendorPacket::request(VendorCommand::readConfig, 56, 128, 4),
                                VendorPacket::request(VendorCommand::readConfig, 8, 184, 4)}));
  ASSERT_TRUE(finished(DiagnosticOperation::configurationWrite));
  EXPECT_EQ(finished(DiagnosticOperation::configurationWrite)->outcome,
            DiagnosticOutcome::noChange);

  // A real change, with speed clamped on the way.
  tarok = provider->add(kTarok);
  ProfileSettings values = stored(1);
  // Speed 9 is clamped to 4 and written as one byte at 64 + 3 = 67.
  values.speed = 9;
  const auto update =
      configurator.writeProfile(1, patchOf(values, {ProfileField::speed}), summary(kTarok));
  EXPECT_TRUE(update.written);
  EXPECT_EQ(update.config.settings().speed, 4);
  EXPECT_EQ(update.config, tarok->profileBlock(1));
  EXPECT_EQ(writesOf(tarok->sentReports()), (std::vector<Write>{{1, 67}}));
  EXPECT_EQ(tarok->closeCount(), 1);

  // A keyboard that ignores it.
  tarok = provider->add(kTarok);
  tarok->ignoreWrites();
  EXPECT_EQ(thrownError<OrvaneError>([&] {
              configurator.writeProfile(1, patchOf(values, {ProfileField::speed}), summary(kTarok));
            }),
            OrvaneError::writeNotApplied("读回的配置与写入不一致"));
  EXPECT_EQ(tarok->closeCount(), 1);
}

}  // namespace orvane::keyboard_configurator_tests
