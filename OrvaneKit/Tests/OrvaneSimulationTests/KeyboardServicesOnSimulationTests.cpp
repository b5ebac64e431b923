#include <gtest/gtest.h>

#include <chrono>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"
#include "OrvaneCore/Protocol/KeyboardConfigurator.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneCore/Protocol/VendorSession.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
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
  KeyboardConfigurator configurator;

  explicit Services(SimulatedKeyboardScenario scenario = {})
      : hub(makeHub(std::move(scenario))),
        channels(std::make_shared<ExclusiveChannelProvider>(
            hub, std::make_shared<ExclusiveChannelProvider::Gate>(),
            std::make_shared<ProcessLocalDeviceLock>(), Diagnostics::disabled())),
        configurator(channels, Diagnostics::disabled()) {}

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
  EXPECT_TRUE(snapshot.configuration.profile(1)->settings().randomColor);
}

TEST(KeyboardServicesOnSimulation, WiredModelsHaveNoBatteryOrStatus) {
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
  auto base = services.snapshot(false).configuration.profile(2)->settings();
  const auto patch = ProfilePatch::setting(&ProfileSettings::brightness, std::int64_t{1},
                                           ProfileField::brightness, base);
  const auto update = services.configurator.writeProfile(2, patch, summary);
  EXPECT_TRUE(update.written);
  EXPECT_EQ(update.config.settings().brightness, 1);
  EXPECT_GE(services.hub->writeCount(), 1);

  const auto configuration = services.configurator.activateProfile(2, summary);
  EXPECT_EQ(configuration.activeProfile, 2);
  const auto read = services.snapshot(false);
  EXPECT_EQ(read.configuration.activeProfile, 2);
  EXPECT_EQ(read.configuration.profile(2)->settings().brightness, 1);
}

TEST(KeyboardServicesOnSimulation, UnplugAndPlugIn) {
  Services services;
  const auto summary = services.hub->keyboards().at(0);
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

}  // namespace
}  // namespace orvane
