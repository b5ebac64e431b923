/*
 * Runs the keyboard services against the simulated keyboard hub: the exclusive channel provider,
 * the configurator, the vendor session, the firmware update service, the inspector and the
 * automation facade. The Services fixture builds the hub from a scenario and puts a gate and a
 * process-local device lock in front of it, so the tests reach the hub through leased channels.
 * The tests read a snapshot, write and activate profiles, check the errors after an unplug, and
 * drive an official firmware update from start to finish. They also exercise the automation facade
 * on two keyboards.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"
#include "OrvaneCore/Automation/ProcessLocalSignals.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"
#include "OrvaneCore/Protocol/KeyboardConfigurator.hpp"
#include "OrvaneCore/Protocol/KeyboardInspector.hpp"
#include "OrvaneCore/Protocol/KeyboardSightings.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneCore/Protocol/VendorSession.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"
#include "SimulationTestSupport.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;
using namespace std::chrono_literals;

// The keyboard services over the simulated hub, as the composition root wires
// them: gate and lease in front of the hub.
struct Services {
  std::shared_ptr<SimulatedKeyboardHub> hub;
  std::shared_ptr<ExclusiveChannelProvider> channels;
  // Declared after channels because members are initialised in declaration order, so the
  // configurator is built from a provider that already exists.
  KeyboardConfigurator configurator;

  explicit Services(SimulatedKeyboardScenario scenario = {})
      : hub(makeHub(std::move(scenario))),
        channels(std::make_shared<ExclusiveChannelProvider>(
            hub, std::make_shared<ExclusiveChannelProvider::Gate>(),
            std::make_shared<ProcessLocalDeviceLock>(), Diagnostics::disabled())),
        configurator(channels, Diagnostics::disabled()) {}

  // Opens a vendor channel to the first listed keyboard with its model row's usage page and report
  // ID. It then reads profileCount profiles, with device info only when asked, and closes the
  // channel before returning so no channel stays open between the steps of a test.
  VendorSnapshot snapshot(bool deviceInfo) {
    const auto summary = hub->keyboards().at(0);
    const auto& model = *summary.modelRow();
    auto channel =
        channels->openChannel(summary.id, model.vendorUsagePage, model.vendorReportID, {});
    VendorSession session(channel, model.vendorReportID, 2s, Diagnostics::disabled());
    auto result = session.snapshot(model.profileCount, deviceInfo);
    channel->close();
    return result;
  }
};

TEST(KeyboardServicesOnSimulation, ReadsTheInitialKeyboard) {
  Services services;
  const auto snapshot = services.snapshot(true);
  ASSERT_TRUE(snapshot.battery && snapshot.status);
  EXPECT_EQ(snapshot.battery->percent, 95);
  EXPECT_EQ(snapshot.battery->charging, BatteryCharging::charging());
  EXPECT_EQ(snapshot.status->productID, 0x01E2);
  EXPECT_EQ(snapshot.status->mode, DeviceStatusBlock::ConnectionMode::wired());
  EXPECT_EQ(snapshot.configuration.activeProfile, 1);
  ASSERT_EQ(snapshot.configuration.profiles.size(), 3u);
  const auto first = snapshot.configuration.profile(0)->settings();
  EXPECT_EQ(first.brightness, 4);
  EXPECT_EQ(first.speed, 2);
  EXPECT_EQ(first.color, (LEDColor{0x33, 0xFF, 0x33}));
  EXPECT_EQ(first.sleepSeconds, 300);
  EXPECT_EQ(first.deepSleepMinutes, 30);
  // In the default scenario profile 1 uses a random colour, while profile 0 has the fixed colour
  // checked above.
  EXPECT_TRUE(snapshot.configuration.profile(1)->settings().randomColor);
}

TEST(KeyboardServicesOnSimulation, WiredModelsHaveNoBatteryOrStatus) {
  // The wired model in the qv30s scenario answers configuration reads but not battery reads, so
  // readBattery throws.
  Services services(parseSimulationScenario("qv30s"));
  const auto summary = services.hub->keyboards().at(0);
  const auto& model = *summary.modelRow();
  auto channel =
      services.channels->openChannel(summary.id, model.vendorUsagePage, model.vendorReportID, {});
  VendorSession session(channel, model.vendorReportID, 2s, Diagnostics::disabled());
  EXPECT_THROW(session.readBattery(), OrvaneError);
  EXPECT_EQ(session.readConfiguration(model.profileCount).activeProfile, 1);
  channel->close();
}

TEST(KeyboardServicesOnSimulation, WritesAndActivates) {
  Services services;
  const auto summary = services.hub->keyboards().at(0);
  // The patch is built from profile 2's current settings, so only brightness changes and the other
  // fields keep the values just read.
  auto base = services.snapshot(false).configuration.profile(2)->settings();
  const auto patch = ProfilePatch::setting(&ProfileSettings::brightness, std::int64_t{1},
                                           ProfileField::brightness, base);
  const auto update = services.configurator.writeProfile(2, patch, summary);
  EXPECT_TRUE(update.written);
  EXPECT_EQ(update.config.settings().brightness, 1);
  // EXPECT_GE rather than EXPECT_EQ, so the test does not fix how many reports one write takes.
  EXPECT_GE(services.hub->writeCount(), 1);

  const auto configuration = services.configurator.activateProfile(2, summary);
  EXPECT_EQ(configuration.activeProfile, 2);
  // A fresh read over a new session shows that both the activation and the written brightness are
  // held by the simulated keyboard, not only in the configurator's returned values.
  const auto read = services.snapshot(false);
  EXPECT_EQ(read.configuration.activeProfile, 2);
  EXPECT_EQ(read.configuration.profile(2)->settings().brightness, 1);
}

TEST(KeyboardServicesOnSimulation, UnplugAndPlugIn) {
  Services services;
  const auto summary = services.hub->keyboards().at(0);
  // While the keyboard is unplugged, activation fails with deviceNotFound for the same ID. After
  // plugIn, the same summary works again without listing the keyboards again.
  services.hub->unplug();
  try {
    services.configurator.activateProfile(0, summary);
    ADD_FAILURE() << "an unplugged keyboard cannot be written";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::deviceNotFound(summary.id));
  }
  services.hub->plugIn();
  EXPECT_EQ(services.configurator.activateProfile(0, summary).activeProfile, 0);
}

// The official update end to end: catalog, download with its MD5 check,
// flash, the restart, and the keyboard back with the new version.
TEST(KeyboardServicesOnSimulation, OfficialFirmwareUpdate) {
  auto scenario = SimulatedKeyboardScenario{};
  // A short reboot delay keeps the restart after flashing quick, yet the updates stream still
  // shows the keyboard going away and coming back.
  scenario.rebootDelay = 30ms;
  Services services(scenario);
  auto catalog = std::make_shared<SimulatedStockCatalog>(
      SimulatedFirmwareCatalog(KeyboardModel::tarok75(), 0x0118));
  // The stock catalog is passed twice, once as the release list and once as the download port.
  FirmwareUpdateService firmware(catalog, catalog, services.channels, services.hub,
                                 {2s, 2s, 2s, 2s}, Diagnostics::disabled(),
                                 FirmwareUpdateService::Clock::continuous());
  const auto summary = services.hub->keyboards().at(0);

  const auto release = firmware.latestRelease(KeyboardModel::tarok75(), {});
  ASSERT_TRUE(release);
  EXPECT_EQ(release->name(), "QV_TAROK75_WIRELESS_0118");
  const auto package = firmware.download(*release, {});
  // Before flashing, the device reports version 0x0117 while the catalog offers 0x0118, so an
  // update is due.
  EXPECT_EQ(firmware.deviceFirmware(summary.id, package, {}).version, 0x0117u);
  // The subscription is taken before flash is called, so the disappearance and return that follow
  // are not missed.
  auto updates = services.hub->updates();
  const auto outcome = firmware.flash(summary, package, [](const FlashProgress&) {}, {});
  EXPECT_NE(outcome, FlashOutcome::unconfirmed);
  // The keyboard goes away after the end reply and comes back.
  while (!updates.next().value().empty()) {
  }
  while (updates.next().value().empty()) {
  }
  const auto after = firmware.verifyAfterFlash(summary.id, package, 5s, 10ms, {});
  EXPECT_EQ(after.version, 0x0118u);
  EXPECT_EQ(after.crc, 0xBE08262Bu);
  EXPECT_EQ(services.hub->keyboards().at(0).releaseNumber, 0x0118);

  // The dongle release's package does not match its catalog digest.
  const auto dongle = catalog->releases({}).at(1);
  EXPECT_THROW(firmware.download(dongle, {}), OrvaneError);
}

TEST(KeyboardServicesOnSimulation, KeyboardAutomation) {
  // The dual scenario lists two keyboards, so any call that gives no keyboard ID is ambiguous and
  // throws.
  Services services(parseSimulationScenario("dual"));
  KeyboardInspector inspector(services.channels, Diagnostics::disabled());
  // With this local copy, the [=] lambda below captures just the configurator instead of the whole
  // Services fixture.
  const auto configurator = services.configurator;
  KeyboardAutomation automation(
      services.hub, [=](const KeyboardSummary& k) { return inspector.snapshot(k); },
      [=](const KeyboardSummary& k) { return inspector.battery(k); },
      [=](const KeyboardSummary& k) { return inspector.configuration(k); },
      [=](const ConfigurationIntent& intent, const KeyboardSummary& k) {
        return configurator.apply(intent, k);
      },
      [] { return std::vector<ProfilePreset>{}; }, std::make_shared<ConfigurationChangeFeed>(),
      std::make_shared<ProcessLocalSignals>(), std::nullopt, std::make_shared<KeyboardSightings>(),
      KeyboardAutomation::Timing::immediate(), KeyboardAutomation::continuousClock());

  EXPECT_EQ(automation.keyboards().size(), 2u);
  EXPECT_THROW(automation.status(std::nullopt), AutomationError);  // two keyboards
  const auto second = SimulatedKeyboardHub::secondaryKeyboardID;
  // The second keyboard reports 53 percent, unlike the primary's 95, so this answer proves the
  // request went to the keyboard it named.
  EXPECT_EQ(automation.battery(second).percent, 53);
  const auto report = automation.status(SimulatedKeyboardHub::primaryKeyboardID);
  ASSERT_TRUE(report.snapshot);
  EXPECT_EQ(report.snapshot->configuration.activeProfile, 1);

  SettingsRequest request;
  request.brightness = 2;
  request.sleepSeconds = 60;
  // Changes brightness and sleep time on profile 0 of the second keyboard; the returned settings
  // must carry both values.
  const auto result = automation.applySettings(request, 0, second);
  EXPECT_EQ(result.settings()->brightness, 2);
  EXPECT_EQ(result.settings()->sleepSeconds, 60);
  EXPECT_EQ(automation.activateProfile(2, second).configuration.activeProfile, 2);
  // The model has three profiles numbered from 0, so index 3 is out of range and rejected as an
  // AutomationError.
  EXPECT_THROW(automation.activateProfile(3, second), AutomationError);
}

}  // namespace
}  // namespace orvane
