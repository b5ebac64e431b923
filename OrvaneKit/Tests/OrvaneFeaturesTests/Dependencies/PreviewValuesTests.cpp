/*
 * Tests the preview values of the dependency clients, which answer from fixed sample data instead
 * of a device. The samples are a three-profile configuration, a preset, a keyboard, a vendor
 * snapshot and an automation snapshot, each built once and shared by reference. Reads ignore which
 * keyboard is passed. applyIntent returns an edited copy of the configuration sample and drops
 * intents naming a profile the sample lacks. Setters leave every sample as it is. Streams are read
 * with probe, which reports what was delivered and whether the stream is still open without
 * blocking. Clients without samples behave as their test values, reporting an issue per call to an
 * IssueRecorder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <future>
#include <stop_token>
#include <thread>
#include <vector>

#include "Dependencies/StreamProbes.hpp"
#include "OrvaneCore/Automation/AutomationEntries.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "Support/IssueRecorder.hpp"

namespace orvane {
namespace {

using testing::IssueRecorder;
using testing::probe;
using Block = ProfileConfig::Block;

// The sample blocks spelt out byte by byte, independently of how the client
// builds them.
Block block(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  // Value-initialization zeroes every byte, so only the listed indices differ from zero; a
  // repeated index keeps its last byte.
  Block raw{};
  for (const auto& [index, byte] : bytes) raw[index] = byte;
  return raw;
}

// The exact raw blocks expected for profiles 0, 1 and 2; a later test checks them through the
// profile accessors rather than by index.
const Block kProfile0 = block({{0, 0x01},
                               {1, 0x12},
                               {2, 0x04},
                               {3, 0x02},
                               {6, 0x33},
                               {7, 0xFF},
                               {8, 0x33},
                               {20, 0x01},
                               {25, 0xFF},
                               {34, 0x2C},
                               {35, 0x01},
                               {36, 0x1E}});
const Block kProfile1 = block({{0, 0x01},
                               {2, 0x04},
                               {3, 0x03},
                               {5, 0xFF},
                               {6, 0xFF},
                               {7, 0xFF},
                               {8, 0xFF},
                               {25, 0xFF},
                               {34, 0x2C},
                               {35, 0x01},
                               {36, 0x1E}});
const Block kProfile2 = block({{1, 0x03},
                               {2, 0x04},
                               {3, 0x02},
                               {5, 0xFF},
                               {8, 0xFF},
                               {25, 0xFF},
                               {34, 0x2C},
                               {35, 0x01},
                               {36, 0x1E}});

// A keyboard that differs from the preview sample, used to show previews ignore the keyboard asked
// for. Its product id 0x0077 reappears as the productID of a preset saved for it.
KeyboardSummary someKeyboard() {
  KeyboardSummary keyboard;
  keyboard.id = KeyboardID{0x046A, 0x0077, 1};
  keyboard.product = "Other";
  return keyboard;
}

// Beyond the three blocks, the comparison of addresses shows previewConfiguration hands out one
// shared object rather than a new copy per call.
TEST(PreviewConfiguration, HoldsTheThreeSampleBlocksWithProfileOneActive) {
  const auto& configuration = ConfigurationClient::previewConfiguration();
  EXPECT_EQ(configuration.activeProfile, 1);
  ASSERT_EQ(configuration.profiles.size(), 3u);
  EXPECT_EQ(configuration.profiles[0], (ProfileConfig{0, kProfile0}));
  EXPECT_EQ(configuration.profiles[1], (ProfileConfig{1, kProfile1}));
  EXPECT_EQ(configuration.profiles[2], (ProfileConfig{2, kProfile2}));
  EXPECT_EQ(&configuration, &ConfigurationClient::previewConfiguration());
}

// One row per profile of what the accessors must read from its block. Brightness, sleep, deep
// sleep and the three color slots are the same for all three profiles, so they are checked outside
// the table.
TEST(PreviewConfiguration, ReadsAsTheSamplesMeaning) {
  struct Meaning {
    int profile;
    std::uint8_t effect;
    int speed;
    bool randomColor;
    const char* color;
  };
  const auto& configuration = ConfigurationClient::previewConfiguration();
  for (const Meaning& expected :
       {Meaning{0, 18, 2, false, "#33FF33"}, Meaning{1, 0, 1, true, "#FFFFFF"},
        Meaning{2, 3, 2, true, "#0000FF"}}) {
    // Tags every failure with the profile index, because all iterations share the same assertions.
    SCOPED_TRACE(expected.profile);
    const auto profile = configuration.profile(expected.profile);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->effect(), expected.effect);
    EXPECT_EQ(profile->brightness(), 4);
    EXPECT_EQ(profile->speed(), expected.speed);
    EXPECT_EQ(profile->randomColor(), expected.randomColor);
    EXPECT_EQ(profile->color().description(), expected.color);
    EXPECT_EQ(profile->sleepSeconds(), 300);
    EXPECT_EQ(profile->deepSleepMinutes(), 30);
    const auto slots = profile->colorSlots();
    EXPECT_EQ(slots[0].description(), "#FF0000");
    EXPECT_EQ(slots[1].description(), "#000000");
    EXPECT_EQ(slots[2].description(), "#000000");
  }
}

// Switching to profile 0 changes only activeProfile and keeps the blocks. Index 3 is past the
// three profiles, so the sample comes back whole, and a later configuration read still equals the
// sample, showing nothing was stored.
TEST(PreviewConfigurationClient, ActivatesOnlyProfilesTheSampleHas) {
  const auto client = ConfigurationClient::previewValue();
  const auto& sample = ConfigurationClient::previewConfiguration();

  const auto switched =
      client.applyIntent(ConfigurationIntent::withActiveProfile(0), someKeyboard());
  EXPECT_EQ(switched.activeProfile, 0);
  EXPECT_EQ(switched.profiles, sample.profiles);

  // A profile the sample lacks leaves the active one, as on a keyboard.
  EXPECT_EQ(client.applyIntent(ConfigurationIntent::withActiveProfile(3), someKeyboard()), sample);
  EXPECT_EQ(client.configuration(someKeyboard()), sample);
}

TEST(PreviewConfigurationClient, WritesAProfilePatchIntoTheSampleBlockOfThatProfileOnly) {
  const auto client = ConfigurationClient::previewValue();
  const auto& sample = ConfigurationClient::previewConfiguration();
  ProfileSettings values = sample.profiles[1].settings();
  values.brightness = 2;
  values.color = LEDColor{0x12, 0x34, 0x56};
  // The patch names brightness and color. The values start from profile 1's own settings, so the
  // other settings in it match what the block already holds.
  const ProfilePatch patch(values, {ProfileField::brightness, ProfileField::color});

  const auto written =
      client.applyIntent(ConfigurationIntent::withProfilePatch(1, patch), someKeyboard());
  // Worked result: brightness 2 goes to byte 2, and color 0x12, 0x34, 0x56 goes to bytes 6, 7 and
  // 8 of profile 1's block. Every other byte keeps its kProfile1 value, and profile 0 keeps its
  // own block.
  Block expected = kProfile1;
  expected[2] = 2;
  expected[6] = 0x12;
  expected[7] = 0x34;
  expected[8] = 0x56;
  EXPECT_EQ(written.profile(1), (ProfileConfig{1, expected}));
  EXPECT_EQ(written.profile(0), (ProfileConfig{0, kProfile0}));

  // A profile the sample lacks is not written, as on a keyboard.
  EXPECT_EQ(client.applyIntent(ConfigurationIntent::withProfilePatch(3, patch), someKeyboard()),
            sample);
}

// The returned configuration equals the intent applied to the sample by hand, while a fresh read
// still shows profile 1 active.
TEST(PreviewConfigurationClient, AppliesAnIntentToTheSampleWithoutChangingIt) {
  const auto client = ConfigurationClient::previewValue();
  const auto& sample = ConfigurationClient::previewConfiguration();
  const auto intent = ConfigurationIntent::withActiveProfile(2);

  const auto applied = client.applyIntent(intent, someKeyboard());
  EXPECT_EQ(applied, intent.applied(sample));
  EXPECT_EQ(applied.activeProfile, 2);
  EXPECT_EQ(client.configuration(someKeyboard()).activeProfile, 1);
  // A switch to a profile the sample lacks is dropped, as on a keyboard.
  EXPECT_EQ(client.applyIntent(ConfigurationIntent::withActiveProfile(5), someKeyboard()), sample);
}

// Pins every field of the sample preset. Its productID equals the product id of the preview
// keyboard (0x01E2).
TEST(PreviewPreset, IsTheNightBlueSample) {
  const ProfilePreset& preset = PresetClient::previewPreset();
  EXPECT_EQ(preset.id.description(), "00000000-0000-0000-0000-00000000C0DE");
  EXPECT_EQ(preset.name, "夜间蓝光");
  EXPECT_EQ(formatIsoDate(preset.createdAt), "2026-10-03T04:00:00Z");
  EXPECT_EQ(preset.productID, std::optional<std::uint16_t>(0x01E2));
  EXPECT_EQ(preset.settings.effect, 2);
  EXPECT_EQ(preset.settings.brightness, 1);
  EXPECT_EQ(preset.settings.speed, 1);
  EXPECT_FALSE(preset.settings.randomColor);
  EXPECT_EQ(preset.settings.color, (LEDColor{0x00, 0x99, 0xFF}));
  EXPECT_EQ(preset.settings.sleepSeconds, 120);
  EXPECT_EQ(preset.settings.deepSleepMinutes, 30);
}

// save builds a preset from exactly what it is given. The name is not trimmed, brightness 9 is
// kept as is, each call gets a new id, and productID comes from the keyboard argument (0x01E2 for
// the preview keyboard, 0x0077 for someKeyboard).
TEST(PreviewPresetClient, SavesWithoutStoringOrChecking) {
  const auto client = PresetClient::previewValue();
  ProfileSettings settings;
  settings.brightness = 9;  // out of range: a preview clamps nothing

  const auto first = client.save("  夜 ", settings, KeyboardClient::previewKeyboard());
  const auto second = client.save("  夜 ", settings, KeyboardClient::previewKeyboard());
  EXPECT_EQ(first.name, "  夜 ");
  EXPECT_EQ(first.settings, settings);
  EXPECT_EQ(first.productID, std::optional<std::uint16_t>(0x01E2));
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(client.save("", settings, someKeyboard()).productID,
            std::optional<std::uint16_t>(0x0077));

  // deletePreset stores nothing, so presets still lists only the sample afterwards.
  client.deletePreset(PresetClient::previewPreset().id);
  EXPECT_EQ(client.presets(), std::vector<ProfilePreset>{PresetClient::previewPreset()});
}

TEST(PreviewPresetClient, ImportsTheSampleWithoutReadingTheFile) {
  const auto client = PresetClient::previewValue();
  // The path does not exist, so a preset coming back shows the file is never opened.
  EXPECT_EQ(client.importFile("/nonexistent/dir/preset.orvaneprofile"),
            PresetClient::previewPreset());
}

// Pins the preview keyboard summary: no serial number, release 0x0117 and three HID interfaces
// with their usage pairs and report sizes. modelRow must find a model entry for it, and the vendor
// interface check must pass.
TEST(PreviewKeyboard, IsTheTarokSample) {
  const KeyboardSummary& keyboard = KeyboardClient::previewKeyboard();
  EXPECT_EQ(keyboard.id.description(), "046A:01E2@03100000");
  EXPECT_EQ(keyboard.product, "TAROK 75");
  EXPECT_EQ(keyboard.manufacturer, "ORVANE");
  EXPECT_EQ(keyboard.serialNumber, std::nullopt);
  EXPECT_EQ(keyboard.transport, "USB");
  EXPECT_EQ(keyboard.releaseNumber, 0x0117);
  const std::vector<HIDInterfaceSummary> interfaces{
      {1, {{0x0001, 0x0006}}, 8, 1, 64, {}},
      {2, {{0x0001, 0x0006}, {0x000C, 0x0001}, {0xFF1C, 0x0092}}, 64, 64, 0, {}},
      {3, {{0xFFEF, 0x0000}}, 64, 64, 64, {}},
  };
  EXPECT_EQ(keyboard.interfaces, interfaces);
  ASSERT_NE(keyboard.modelRow(), nullptr);
  EXPECT_EQ(keyboard.modelRow()->name, "QV TAROK 75");
  EXPECT_TRUE(keyboard.hasVendorInterface());
}

// Every read ignores its keyboard argument and reports no issue. battery gives 95 percent while
// charging, with its raw reply. vendorSnapshot bundles that same battery with a status reply and
// the preview configuration, and equals the snapshot read for the preview keyboard.
TEST(PreviewKeyboardClient, ReadsTheSamplesWhateverKeyboardIsAsked) {
  const auto client = KeyboardClient::previewValue();
  IssueRecorder issues;

  EXPECT_EQ(client.keyboards(), std::vector<KeyboardSummary>{KeyboardClient::previewKeyboard()});

  const BatteryStatus battery = client.battery(someKeyboard());
  EXPECT_EQ(battery.percent, 95);
  EXPECT_TRUE(battery.charging.is<BatteryCharging::Charging>());
  EXPECT_EQ(battery.raw, (std::vector<std::uint8_t>{0x5F, 0x01, 0x00, 0x00, 0x00, 0x00}));

  const VendorSnapshot snapshot = client.vendorSnapshot(someKeyboard());
  EXPECT_EQ(snapshot.battery, std::optional<BatteryStatus>(battery));
  ASSERT_TRUE(snapshot.status);
  std::vector<std::uint8_t> statusReply{0xAA, 0x55, 0x00, 0x00, 0x6A, 0x04, 0xE2,
                                        0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
  // Only the first fourteen bytes are spelt out; resize pads the expected reply to 56 bytes with
  // zeros.
  statusReply.resize(56, 0x00);
  EXPECT_EQ(snapshot.status->raw, statusReply);
  EXPECT_EQ(snapshot.status->vendorID, 0x046A);
  EXPECT_EQ(snapshot.status->productID, 0x01E2);
  EXPECT_TRUE(snapshot.status->mode.is<DeviceStatusBlock::ConnectionMode::Wired>());
  EXPECT_EQ(snapshot.configuration, ConfigurationClient::previewConfiguration());
  EXPECT_EQ(snapshot, client.vendorSnapshot(KeyboardClient::previewKeyboard()));

  EXPECT_EQ(client.firmwareStatus(someKeyboard()), (DeviceFirmwareStatus{0, 0xCFE1A03E}));
  EXPECT_TRUE(issues.take().empty());
}

// Each updates call gives its own stream that delivers the keyboard list once and then stays open,
// so only the consumer can end it.
TEST(PreviewKeyboardClient, EachUpdatesStreamDeliversTheListOnceAndStaysOpen) {
  const auto client = KeyboardClient::previewValue();
  auto first = client.updates();
  auto second = client.updates();
  const std::vector<std::vector<KeyboardSummary>> once{{KeyboardClient::previewKeyboard()}};
  for (auto* stream : {&first, &second}) {
    const auto seen = probe(*stream);
    EXPECT_EQ(seen.values, once);
    EXPECT_TRUE(seen.open);
  }
  // The consumer ends it by stopping its wait.
  std::stop_source stop;
  stop.request_stop();
  // With the stop already requested, next throws CancellationError, and afterwards probe reads the
  // stream as ended.
  EXPECT_THROW(first.next(stop.get_token()), CancellationError);
  EXPECT_FALSE(probe(first).open);
}

// Eight threads make the first call to previewSnapshot at the same time; all must get the same
// address, so the sample is built once and shared.
TEST(PreviewKeyboardClient, SamplesAreBuiltOnceEvenWhenFirstAskedFromManyThreads) {
  std::vector<std::future<const VendorSnapshot*>> readers;
  for (int index = 0; index < 8; ++index) {
    readers.push_back(
        std::async(std::launch::async, [] { return &KeyboardClient::previewSnapshot(); }));
  }
  for (auto& reader : readers) EXPECT_EQ(reader.get(), &KeyboardClient::previewSnapshot());
}

// The key test preview reports access as granted, its settings and suppression calls record no
// issue, and its key event stream is open but has delivered nothing.
TEST(PreviewKeyTestClient, GrantsAccessAndCapturesNothingUntilStopped) {
  const auto client = KeyTestClient::previewValue();
  IssueRecorder issues;
  EXPECT_EQ(client.accessStatus(), InputMonitoringStatus::granted);
  EXPECT_TRUE(client.requestAccess());
  client.openAccessSettings();
  client.suppressAppKeyEvents();
  auto events = client.keyEvents(KeyboardClient::previewKeyboard().id);
  const auto seen = probe(events);
  EXPECT_TRUE(seen.values.empty());
  EXPECT_TRUE(seen.open);
  EXPECT_TRUE(issues.take().empty());
}

// The change stream delivers nothing and does not end on its own.
TEST(PreviewConfigurationChangeClient, DeliversNothingAndStaysOpen) {
  auto changes = ConfigurationChangeClient::previewValue().changes();
  const auto seen = probe(changes);
  EXPECT_TRUE(seen.values.empty());
  EXPECT_TRUE(seen.open);
}

// Pins the sample automation snapshot: both entries enabled, command-line activity with twelve
// calls and a successful direct status call, no activity for the other entry, a listening
// endpoint, a linked tool, a bundled tool path, two client registrations and a launch command.
TEST(PreviewAutomationEntriesClient, ShowsTheSampleSnapshot) {
  const auto client = AutomationEntriesClient::previewValue();
  const auto snapshot = client.snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->enabled,
            (std::unordered_map<AutomationEntry, bool>{{AutomationEntry::commandLine, true},
                                                       {AutomationEntry::mcp, true}}));
  const auto& commandLine = snapshot->activity.commandLine;
  ASSERT_TRUE(commandLine.lastCall);
  EXPECT_EQ(commandLine.lastCall->entry, AutomationEntry::commandLine);
  EXPECT_EQ(commandLine.lastCall->operation, "status");
  EXPECT_TRUE(commandLine.lastCall->succeeded);
  EXPECT_EQ(commandLine.lastCall->route, AutomationRoute::direct);
  EXPECT_EQ(formatIsoDate(commandLine.lastCall->date), "2026-10-14T17:46:40Z");
  EXPECT_EQ(commandLine.count, 12);
  EXPECT_EQ(snapshot->activity.mcp, AutomationEntryActivity{});
  EXPECT_EQ(snapshot->endpoint,
            ControlEndpointStatus::listening("~/.local/share/OrvaneRuzezuv/control.sock"));
  EXPECT_EQ(snapshot->commandLineTool,
            CommandLineToolStatus::linkedToBundledTool("/usr/local/bin/orvane"));
  EXPECT_EQ(snapshot->bundledTool, std::optional<std::string>("/usr/lib/orvane-ruzezuv/orvane"));
  EXPECT_EQ(snapshot->registrations,
            (std::unordered_map<MCPClient, MCPClientRegistration>{
                {MCPClient::claudeDesktop, MCPClientRegistration::notRegistered()},
                {MCPClient::claudeCode, MCPClientRegistration::clientNotInstalled()}}));
  EXPECT_EQ(snapshot->launch, (MCPServerLaunch{"/usr/local/bin/orvane", {"mcp"}}));
  // The launch is the one the automation entries derive from the tool's status.
  EXPECT_EQ(snapshot->launch,
            AutomationEntries::launch(snapshot->commandLineTool, snapshot->bundledTool));

  // None of these actions touch the sample, so the snapshot read afterwards is unchanged.
  client.setEnabled(AutomationEntry::mcp, false);
  client.installCommandLineTool();
  client.uninstallCommandLineTool();
  client.registerMCP(MCPClient::claudeDesktop);
  EXPECT_EQ(client.snapshot(), snapshot);
}

// Each activityUpdates call opens its own stream, which first delivers the sample's activity and
// then stays open.
TEST(PreviewAutomationEntriesClient, EachActivityStreamStartsWithTheSampleActivityAndStaysOpen) {
  const auto client = AutomationEntriesClient::previewValue();
  auto first = client.activityUpdates();
  auto second = client.activityUpdates();
  for (auto* stream : {&first, &second}) {
    const auto seen = probe(*stream);
    EXPECT_EQ(seen.values,
              std::vector<AutomationActivity>{AutomationEntriesClient::previewSnapshot().activity});
    EXPECT_TRUE(seen.open);
  }
}

TEST(PreviewSettingsClients, SettersLeaveTheSnapshotAsItIs) {
  const auto updates = AppUpdateClient::previewValue();
  // The preview update snapshot, field by field in declaration order.
  const AppUpdateSnapshot expected{true,
                                   true,
                                   false,
                                   true,
                                   std::nullopt,
                                   "1.0.0 (1)",
                                   "updates.example.org/orvane-ruzezuv",
                                   "https://updates.example.org/orvane-ruzezuv/changes"};
  EXPECT_EQ(updates.snapshot(), expected);
  // The setters and checkForUpdates do not change the snapshot.
  updates.setAutomaticallyChecks(false);
  updates.setAutomaticallyDownloads(true);
  updates.checkForUpdates();
  EXPECT_EQ(updates.snapshot(), expected);

  const auto loginItem = LoginItemClient::previewValue();
  EXPECT_FALSE(loginItem.isEnabled());
  EXPECT_NO_THROW(loginItem.setEnabled(true));
  // setEnabled(true) does not throw, yet the login item still reports disabled.
  EXPECT_FALSE(loginItem.isEnabled());
}

// Setting lastCheck to the clock's epoch still differs from the unavailable snapshot, so an
// optional holding a zero time point is not equal to an empty one. unavailable() shows version "—"
// and returns one shared object.
TEST(AppUpdateSnapshot, AnAbsentLastCheckEqualsOnlyAnAbsentOne) {
  AppUpdateSnapshot checked = AppUpdateSnapshot::unavailable();
  checked.lastCheck = std::chrono::system_clock::time_point{};
  EXPECT_NE(checked, AppUpdateSnapshot::unavailable());
  EXPECT_EQ(AppUpdateSnapshot::unavailable().version, "—");
  EXPECT_EQ(&AppUpdateSnapshot::unavailable(), &AppUpdateSnapshot::unavailable());
}

// These three clients have no preview samples and act as their test values. download throws
// UnimplementedError naming download, variants throws, and status returns the default status. Each
// call records exactly one issue, in call order.
TEST(PreviewValues, ClientsWithoutSamplesBehaveAsTheirTestValues) {
  IssueRecorder issues;
  const FirmwareRelease release("TAROK75_0117", 1, "0117", "0.1.1.7",
                                "https://example.invalid/u.exe", "00", false);
  try {
    FirmwareClient::previewValue().download(release);
    ADD_FAILURE() << "the preview downloaded";
  } catch (const UnimplementedError& error) {
    EXPECT_EQ(error.member(), "download");
  }
  EXPECT_THROW(CustomFirmwareClient::previewValue().variants(), UnimplementedError);
  EXPECT_EQ(DiagnosticsClient::previewValue().status(), DiagnosticsClient::defaultStatus());
  EXPECT_EQ(issues.take(),
            (std::vector<std::string>{"Unimplemented: 'FirmwareClient.download'",
                                      "Unimplemented: 'CustomFirmwareClient.variants'",
                                      "Unimplemented: 'DiagnosticsClient.status'"}));
}

// The preview container has one keyboard and one preset, a new uuid on each call, a now after the
// epoch and a clock that reads without reporting.
TEST(PreviewDependencies, TouchNothingAndDiagnosticsAreInert) {
  const auto deps = Dependencies::previewValue();
  IssueRecorder issues;
  EXPECT_EQ(deps.keyboardClient.keyboards().size(), 1u);
  EXPECT_EQ(deps.presetClient.presets().size(), 1u);
  EXPECT_NE(deps.uuid(), deps.uuid());
  EXPECT_GT(deps.now(), std::chrono::sys_seconds{});
  deps.clock->now();
  EXPECT_TRUE(issues.take().empty());

  const auto testDeps = Dependencies::testValue();
  // Diagnostics behave the same in the preview and test containers: disabled, reading time zero,
  // and begin returns the inert span.
  for (const Diagnostics* port : {&deps.diagnostics, &testDeps.diagnostics}) {
    EXPECT_FALSE(port->isEnabled());
    EXPECT_EQ(port->now(), 0u);
    EXPECT_EQ(port->begin(DiagnosticOperation::snapshot, std::nullopt, DiagnosticOrigin::app),
              DiagnosticSpan::inert());
  }
}

}  // namespace
}  // namespace orvane
