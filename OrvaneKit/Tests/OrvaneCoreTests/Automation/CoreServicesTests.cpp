/*
 * Drives CoreServices end to end over fake channels and a fake discovery. Each keyboardUpdates()
 * stream gets its own relay that reads discovery's live updates, records sightings and forwards
 * the lists. The same list reaches the writer, so updateProfile refuses a keyboard missing from
 * the latest list. A relay stops when its stream is dropped, when discovery finishes, or when the
 * last copy of the bundle goes. makeAutomation builds a KeyboardAutomation whose reads and writes
 * go through these services.
 */
#include "OrvaneCore/Automation/CoreServices.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "../Support/FakeKeyboardChannel.hpp"
#include "AutomationFakes.hpp"
#include "OrvaneCore/Automation/ProfilePresetStore.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/UnavailableFirmwareCatalog.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "OrvaneTestSupport/InMemoryPresetStore.hpp"

namespace orvane::core_services_tests {

using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// Product ID of the catalogued model used by every keyboard in these tests.
constexpr std::uint16_t kTarok = 0x01E2;

using List = std::vector<KeyboardSummary>;

}  // namespace

class CoreServicesTest : public ::testing::Test {
 public:
  std::shared_ptr<FakeKeyboardChannelProvider> provider =
      std::make_shared<FakeKeyboardChannelProvider>();
  std::shared_ptr<FakeDiscovery> discovery = std::make_shared<FakeDiscovery>();
  std::shared_ptr<UnavailableFirmwareCatalog> catalog =
      std::make_shared<UnavailableFirmwareCatalog>();
  // The same unavailable catalogue fills two constructor slots; the last test shows that firmware
  // lookups then throw while other services still work.
  CoreServices services{discovery,
                        provider,
                        catalog,
                        catalog,
                        FirmwareFlasher::Timeouts::standard(),
                        std::make_shared<ProcessLocalDeviceLock>(),
                        Diagnostics::disabled(),
                        FirmwareUpdateService::Clock::continuous()};

  // Relays subscribe asynchronously, and a list published before a reader is live would be missed,
  // so tests wait for the count first. A failed ASSERT here ends only this helper, not the calling
  // test.
  void waitForReaders(int count) {
    ASSERT_TRUE(eventually([&] { return discovery->liveUpdates() == count; }))
        << discovery->liveUpdates() << " readers";
  }
};

TEST_F(CoreServicesTest, ReadModifyVerifyThroughAutomation) {
  const auto keyboard = keyboardAt(kTarok, 1);
  auto channel = provider->add(keyboard.id);
  discovery->set({keyboard});

  auto updates = services.keyboardUpdates();
  waitForReaders(1);
  discovery->publish({keyboard});
  EXPECT_EQ(updates.next(), List{keyboard});
  // The relay records each keyboard it forwards as sighted.
  EXPECT_TRUE(services.sightings()->contains(keyboard.id));

  auto store = std::make_shared<InMemoryPresetStore>();
  const PresetLibrary library(store, [] { return std::chrono::system_clock::now(); });
  const auto preset =
      library.save("warm", {3, 1, 1, false, LEDColor{250, 120, 10}, 60, 30}, keyboard);
  auto feed = std::make_shared<ConfigurationChangeFeed>();
  auto signals = std::make_shared<FakeSignals>();
  FakeClock clock;
  auto automation = services.makeAutomation(library, nullptr, feed, signals,
                                            KeyboardAutomation::Timing::standard(), clock.clock());
  // Subscribing before any write ensures the change from applySettings is caught.
  auto changes = feed->changes();

  // Read.
  const auto before = automation.status(std::nullopt);
  ASSERT_TRUE(before.snapshot);
  // The fake keyboard starts with brightness 2 in its active profile and reports a battery of 87.
  EXPECT_EQ(before.snapshot->configuration.activeProfileConfig().settings().brightness, 2);
  EXPECT_EQ(automation.battery(keyboard.id).percent, 87);

  // Modify, verified by the configurator's read-back.
  SettingsRequest request;
  request.brightness = 4;
  request.effect = "Breathing";
  // "Breathing" resolves to effect code 2 on this model, as the read-back result shows.
  const auto result = automation.applySettings(request, std::nullopt, std::nullopt);
  EXPECT_EQ(result.settings()->brightness, 4);
  EXPECT_EQ(result.settings()->effect, 2);
  EXPECT_EQ(changes.next()->keyboardID, keyboard.id);

  // Verify with a fresh read.
  const auto after = automation.status(keyboard.id);
  // A fresh status read must match what applySettings returned, and the fake channel's own block
  // confirms the write reached the device.
  EXPECT_EQ(after.snapshot->configuration, result.configuration);
  EXPECT_EQ(channel->profileBlock(0).settings().brightness, 4);

  // A preset and a profile switch go the same way.
  automation.applyPreset(preset.id, 2, keyboard.id);
  EXPECT_EQ(channel->profileBlock(2).settings(), preset.settings);
  EXPECT_EQ(automation.activateProfile(2, keyboard.id).configuration.activeProfile, 2);
  EXPECT_EQ(automation.presets(), store->list());

  // The bundle's own profile update goes through the same writer.
  ProfileSettings dim;
  dim.brightness = 1;
  const auto block =
      services.updateProfile(1, ProfilePatch(dim, {ProfileField::brightness}), keyboard);
  EXPECT_EQ(block.profile, 1);
  EXPECT_EQ(block.settings().brightness, 1);
  // Three posts, one each for applySettings, applyPreset and activateProfile; the bundle's own
  // updateProfile adds none to this port.
  EXPECT_EQ(signals->posts().size(), 3u);

  EXPECT_TRUE(channel->isClosed());  // no service keeps a channel between operations
}

TEST_F(CoreServicesTest, RelayedListsReachTheWriterBeforeTheReader) {
  const auto keyboard = keyboardAt(kTarok, 1);
  provider->add(keyboard.id);
  auto updates = services.keyboardUpdates();
  waitForReaders(1);

  // An empty list makes the writer refuse the keyboard.
  discovery->publish({});
  EXPECT_EQ(updates.next(), List{});
  ProfileSettings bright;
  bright.brightness = 4;
  const ProfilePatch patch(bright, {ProfileField::brightness});
  try {
    services.updateProfile(0, patch, keyboard);
    ADD_FAILURE() << "written while disconnected";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::disconnected());
  }

  // Once next() returns the list, the same write succeeds with no retry, which holds only if the
  // writer receives the list before the reader does.
  discovery->publish({keyboard});
  EXPECT_EQ(updates.next(), List{keyboard});
  EXPECT_EQ(services.updateProfile(0, patch, keyboard).settings().brightness, 4);
}

TEST_F(CoreServicesTest, EveryStreamHasItsOwnRelay) {
  const auto keyboard = keyboardAt(kTarok, 1);
  auto first = services.keyboardUpdates();
  auto second = services.keyboardUpdates();
  // Two streams mean two live readers on discovery, and each stream receives the published list.
  waitForReaders(2);
  discovery->publish({keyboard});
  EXPECT_EQ(first.next(), List{keyboard});
  EXPECT_EQ(second.next(), List{keyboard});
}

TEST_F(CoreServicesTest, DroppingTheStreamStopsItsRelay) {
  {
    auto updates = services.keyboardUpdates();
    waitForReaders(1);
  }
  // Dropping the stream brings the reader count to zero, and a list published after that leaves
  // sightings untouched.
  waitForReaders(0);
  // A list published now is neither recorded nor forwarded.
  const auto keyboard = keyboardAt(kTarok, 7);
  discovery->publish({keyboard});
  EXPECT_FALSE(services.sightings()->contains(keyboard.id));
}

TEST_F(CoreServicesTest, DiscoveryEndingEndsTheStream) {
  auto updates = services.keyboardUpdates();
  waitForReaders(1);
  // When discovery's updates finish, the forwarded stream ends and next() returns empty.
  discovery->finishUpdates();
  EXPECT_FALSE(updates.next());
}

TEST_F(CoreServicesTest, TheLastCopyOfTheBundleStopsItsRelays) {
  auto updates = services.keyboardUpdates();
  waitForReaders(1);
  {
    // Copies share the relays: only the last one stops them.
    const CoreServices copy = services;
    (void)copy;
  }
  // Destroying a copy leaves the shared relay running.
  EXPECT_EQ(discovery->liveUpdates(), 1);
  // Assigning a new bundle releases the last reference to the old relays, so the reader goes away
  // and the stream ends.
  services =
      CoreServices(discovery, provider, catalog, catalog, FirmwareFlasher::Timeouts::standard(),
                   std::make_shared<ProcessLocalDeviceLock>(), Diagnostics::disabled(),
                   FirmwareUpdateService::Clock::continuous());
  waitForReaders(0);
  EXPECT_FALSE(updates.next());
}

TEST_F(CoreServicesTest, ARefusingCatalogFailsOnlyTheFirmwareService) {
  const auto keyboard = keyboardAt(kTarok, 1);
  provider->add(keyboard.id);
  // The battery read goes through the inspector and works although the catalogue refuses.
  EXPECT_EQ(services.inspector().battery(keyboard).percent, 87);
  EXPECT_THROW(services.firmware().latestRelease(KeyboardModel::tarok75(), {}), OrvaneError);
}

}  // namespace orvane::core_services_tests
