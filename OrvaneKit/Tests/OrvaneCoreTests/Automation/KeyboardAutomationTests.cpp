/*
 * Tests KeyboardAutomation against fake discovery, fake channels and a fake clock that records
 * each sleep. Discovery is paced on the first listing: it polls every 100 ms until the vendor
 * interface shows, for at most thirty polls, then settles for 300 ms and reads again, and copies
 * share the settled state. Other tests cover how a request resolves to one keyboard, the status,
 * battery, effect and preset reads, validation of a request against a model's capabilities, writes
 * that announce once on the feed and once cross-process, preset application, and the relay that
 * rereads after another process signals a change. The fixture wires the automation's read and
 * write closures to vendor sessions over the fake channels, counting configuration reads and
 * applies.
 */
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <variant>

#include "../Support/FakeKeyboardChannel.hpp"
#include "AutomationFakes.hpp"
#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Automation/ProcessLocalSignals.hpp"
#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/KeyboardConfigurator.hpp"
#include "OrvaneCore/Protocol/VendorSession.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

namespace orvane::keyboard_automation_tests {

using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t kTarok = 0x01E2;        // wireless, RGB, sleep timers, three profiles
constexpr std::uint16_t kSingleColor = 0x00B4;  // wired, single colour, no sleep timers
constexpr std::uint16_t kNoLighting = 0x0077;   // wired, no lighting, no sleep timers
// This ID has no catalogue row. Such keyboards are left out of listings, and model() must never be
// called with it because it dereferences the lookup unchecked.
constexpr std::uint16_t kUncatalogued = 0x9999;

const KeyboardModel& model(std::uint16_t productID) {
  return *KeyboardModel::findRow(0x046A, productID);
}

// What a call ended with: the keyboard's location, or an error.
using Outcome = std::variant<std::uint32_t, AutomationError, OrvaneError>;

// Only the two error types are caught; any other exception escapes and fails the test. On success
// the call returns the keyboard's location.
template <class F>
Outcome outcomeOf(F&& call) {
  try {
    return call();
  } catch (const AutomationError& error) {
    return error;
  } catch (const OrvaneError& error) {
    return error;
  }
}

// Gives a readable text form of an outcome, so a mismatch in a table shows both sides.
std::string describe(const Outcome& outcome) {
  if (auto location = std::get_if<std::uint32_t>(&outcome)) return std::to_string(*location);
  if (auto error = std::get_if<AutomationError>(&outcome)) return error->what();
  return std::get<OrvaneError>(outcome).what();
}

}  // namespace

class KeyboardAutomationTest : public ::testing::Test {
 public:
  std::shared_ptr<FakeKeyboardChannelProvider> provider =
      std::make_shared<FakeKeyboardChannelProvider>();
  std::shared_ptr<FakeDiscovery> discovery = std::make_shared<FakeDiscovery>();
  std::shared_ptr<FakeSignals> signals = std::make_shared<FakeSignals>();
  std::shared_ptr<ConfigurationChangeFeed> feed = std::make_shared<ConfigurationChangeFeed>();
  std::shared_ptr<KeyboardSightings> sightings = std::make_shared<KeyboardSightings>();
  std::shared_ptr<FakeFirmwareActivity> activity = std::make_shared<FakeFirmwareActivity>();
  FakeClock clock;
  std::vector<ProfilePreset> storedPresets;
  std::atomic<int> applies{0};
  std::atomic<int> reads{0};

  // Writes pass through the real configurator over the fake channels, so the channels' blocks show
  // what was written.
  KeyboardConfigurator configurator{provider, Diagnostics::disabled()};

  // Runs `work` over a vendor session of the keyboard's fake channel, as the
  // inspector does.
  template <class F>
  auto withSession(const KeyboardSummary& keyboard, F&& work) {
    // The channel is closed on both the normal and the exception path, and rethrowing keeps the
    // original error for outcomeOf.
    const auto& row = model(keyboard.id.productID);
    auto channel = provider->openChannel(keyboard.id, row.vendorUsagePage, row.vendorReportID, {});
    VendorSession session(channel, row.vendorReportID, 2s, Diagnostics::disabled());
    try {
      auto result = work(session, row);
      channel->close();
      return result;
    } catch (const std::exception&) {
      channel->close();
      throw;
    }
  }

  // The closures, in order, read a snapshot, read the battery, read the configuration (counted in
  // reads), apply an intent (counted in applies) and list stored presets. withActivity false
  // passes no firmware activity view, and a non-null port replaces the fake signals.
  KeyboardAutomation make(
      bool withActivity = true,
      KeyboardAutomation::Timing timing = KeyboardAutomation::Timing::standard(),
      std::shared_ptr<CrossProcessSignalPort> port = nullptr) {
    std::optional<KeyboardAutomation::FirmwareActivityView> view;
    if (withActivity) view = KeyboardAutomation::FirmwareActivityView::of(activity);
    return KeyboardAutomation(
        discovery,
        [this](const KeyboardSummary& keyboard) {
          return withSession(keyboard, [](const VendorSession& session, const KeyboardModel& row) {
            return session.snapshot(row.profileCount, row.isWireless);
          });
        },
        [this](const KeyboardSummary& keyboard) {
          return withSession(keyboard, [](const VendorSession& session, const KeyboardModel&) {
            return session.readBattery();
          });
        },
        [this](const KeyboardSummary& keyboard) {
          reads.fetch_add(1);
          return withSession(keyboard, [](const VendorSession& session, const KeyboardModel& row) {
            return session.readConfiguration(row.profileCount);
          });
        },
        [this](const ConfigurationIntent& intent, const KeyboardSummary& keyboard) {
          applies.fetch_add(1);
          return configurator.apply(intent, keyboard);
        },
        [this] { return storedPresets; }, feed, port ? port : signals, view, sightings, timing,
        clock.clock());
  }

  // The keyboard discovery lists, with a fake channel of its own.
  KeyboardSummary attach(std::uint16_t productID, std::uint32_t location, bool ready = true) {
    // Keyboards attached with ready false are the ones whose status has no snapshot and whose
    // battery read is refused with interfaceNotFound.
    auto keyboard = keyboardAt(productID, location, ready);
    provider->add(keyboard.id);
    return keyboard;
  }

  std::vector<std::uint32_t> drain(AsyncStream<ExternalConfigurationChange>& stream) {
    std::vector<std::uint32_t> seen;
    // A zero deadline returns at once, so the loop only takes what is buffered.
    while (auto next = stream.nextUntil(Deadline::after(0s)).value) {
      seen.push_back(next->keyboardID.locationID);
    }
    return seen;
  }
};

// MARK: Paced discovery

TEST_F(KeyboardAutomationTest, ColdStartWaitsForTheVendorInterfaceThenSettles) {
  const auto ready = attach(kTarok, 1);
  // The fake clock advances only through the automation's own sleeps, so the list stays empty
  // until five 100 ms polls have elapsed.
  discovery->script(
      [&] { return clock.now() >= 500ms ? FakeDiscovery::List{ready} : FakeDiscovery::List{}; });
  auto automation = make();
  // The trace runs as follows. Polls at 0, 100, 200, 300 and 400 ms are empty. The poll at 500 ms
  // finds the keyboard, which is the sixth call. A 300 ms settle follows, then a seventh read.
  EXPECT_EQ(automation.keyboards(), FakeDiscovery::List{ready});
  // Five polls until the interface shows, the settle, and the read after it.
  EXPECT_EQ(clock.sleeps(),
            (std::vector<std::chrono::nanoseconds>{100ms, 100ms, 100ms, 100ms, 100ms, 300ms}));
  EXPECT_EQ(discovery->calls(), 7);

  // Once settled, a listing is one read with no sleep.
  EXPECT_EQ(automation.keyboards(), FakeDiscovery::List{ready});
  EXPECT_EQ(clock.sleeps().size(), 6u);
  EXPECT_EQ(discovery->calls(), 8);
  // Only one 300 ms hot-plug window is handed to discovery, on the first listing.
  EXPECT_EQ(discovery->hotPlugWindows(), std::vector<std::chrono::nanoseconds>{300ms});
}

TEST_F(KeyboardAutomationTest, AListDiscoveryHadCompleteIsTakenWithoutSettling) {
  // A keyboard attached before start, with no hot-plug under way: the first
  // read is the list, with no settle and no second read.
  const auto ready = attach(kTarok, 1);
  discovery->set({ready});
  // With no hot-plug under way, the first read is taken as final.
  discovery->setHotPlugging(false);
  auto automation = make();
  EXPECT_EQ(automation.keyboards(), FakeDiscovery::List{ready});
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_EQ(discovery->calls(), 1);
  EXPECT_EQ(discovery->hotPlugWindows(), std::vector<std::chrono::nanoseconds>{300ms});

  // Settled all the same: a later hot-plug does not pace again.
  discovery->setHotPlugging(true);
  EXPECT_EQ(automation.keyboards(), FakeDiscovery::List{ready});
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_EQ(discovery->hotPlugWindows().size(), 1u);
}

TEST_F(KeyboardAutomationTest, NoKeyboardGivesUpAfterThirtyPolls) {
  auto automation = make();
  EXPECT_TRUE(automation.keyboards().empty());
  // There is one initial read plus one after each of thirty 100 ms sleeps, giving 31 calls; after
  // that pacing gives up and returns an empty list.
  EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::nanoseconds>(30, 100ms));
  EXPECT_EQ(discovery->calls(), 31);
  // Settled: later calls read once and never wait.
  EXPECT_TRUE(automation.keyboards().empty());
  EXPECT_EQ(clock.sleeps().size(), 30u);
  EXPECT_EQ(discovery->calls(), 32);
}

TEST_F(KeyboardAutomationTest, CopiesShareTheSettledDiscovery) {
  auto automation = make();
  // The copy is taken before any listing and still shares the settled state, so only one of the
  // two listings paces.
  auto copy = automation;
  automation.keyboards();
  copy.keyboards();
  EXPECT_EQ(clock.sleeps().size(), 30u);
}

TEST_F(KeyboardAutomationTest, CancelledPacingFailsAndPacesAgainLater) {
  auto automation = make();
  std::stop_source stop;
  stop.request_stop();
  {
    // The scope installs an already-stopped token for calls on this thread, so pacing throws
    // before its first sleep.
    TaskContext::StopScope scope(stop.get_token());
    EXPECT_THROW(automation.keyboards(), CancellationError);
  }
  EXPECT_TRUE(clock.sleeps().empty());
  // A cancelled pacing does not count as settled, so the next listing paces the full thirty polls.
  automation.keyboards();
  EXPECT_EQ(clock.sleeps().size(), 30u);
}

TEST_F(KeyboardAutomationTest, ListingKeepsCataloguedKeyboardsAndRecordsThem) {
  const auto ready = attach(kTarok, 1);
  const auto notReady = attach(kSingleColor, 2, false);
  const auto unknown = attach(kUncatalogued, 3);
  // The uncatalogued keyboard is dropped and the rest keep discovery's order; only the kept
  // keyboards are recorded as sighted.
  discovery->set({unknown, ready, notReady});
  auto automation = make();
  EXPECT_EQ(automation.keyboards(), (FakeDiscovery::List{ready, notReady}));
  EXPECT_TRUE(sightings->contains(ready.id));
  EXPECT_TRUE(sightings->contains(notReady.id));
  EXPECT_FALSE(sightings->contains(unknown.id));
}

// MARK: Resolution

TEST_F(KeyboardAutomationTest, ResolutionTable) {
  // a and b are ready Taroks, c is a Tarok without a vendor interface, d is a single-colour
  // keyboard without one, s is a ready single-colour keyboard, and u is uncatalogued.
  const auto a = keyboardAt(kTarok, 1);
  const auto b = keyboardAt(kTarok, 2);
  const auto c = keyboardAt(kTarok, 3, false);
  const auto d = keyboardAt(kSingleColor, 4, false);
  const auto s = keyboardAt(kSingleColor, 5);
  const auto u = keyboardAt(kUncatalogued, 6);

  struct Case {
    const char* name;
    FakeDiscovery::List earlier;  // listed once before the request (sighted)
    FakeDiscovery::List list;
    std::vector<KeyboardID> busy;
    std::optional<KeyboardID> request;
    Outcome expected;
  };
  // Without a named keyboard, the rules run as follows. No catalogued keyboard gives noKeyboard,
  // or firmwareUpdateInProgress if one is updating. A lone keyboard is taken even when not ready.
  // Among several, the single ready one is taken, and otherwise the error lists the ready ones, or
  // all of them if none is ready. A named keyboard is taken if listed. If it is gone but updating,
  // the error is firmwareUpdateInProgress. If it was sighted before, the error is deviceNotFound.
  // If it was never sighted, the only listed keyboard of its product is used, ready or not.
  const Case cases[] = {
      {"none listed", {}, {}, {}, std::nullopt, AutomationError::noKeyboard()},
      {"none listed, uncatalogued only", {}, {u}, {}, std::nullopt, AutomationError::noKeyboard()},
      {"none listed while one updates",
       {},
       {},
       {a.id},
       std::nullopt,
       AutomationError::firmwareUpdateInProgress()},
      {"one, not ready", {}, {c}, {}, std::nullopt, 3u},
      {"several, one ready", {}, {c, a, d}, {}, std::nullopt, 1u},
      {"several, none ready",
       {},
       {c, d},
       {},
       std::nullopt,
       AutomationError::ambiguousKeyboard({c, d})},
      {"several, two ready",
       {},
       {a, c, s},
       {},
       std::nullopt,
       AutomationError::ambiguousKeyboard({a, s})},
      {"named and listed", {}, {b, a}, {}, a.id, 1u},
      {"named, gone, updating", {}, {b}, {a.id}, a.id, AutomationError::firmwareUpdateInProgress()},
      {"named, sighted earlier", {a, b}, {b}, {}, a.id, OrvaneError::deviceNotFound(a.id)},
      {"named, never sighted, one of its model", {}, {s, b}, {}, a.id, 2u},
      {"named, never sighted, two of its model",
       {},
       {b, c},
       {},
       a.id,
       OrvaneError::deviceNotFound(a.id)},
      {"named, never sighted, none of its model",
       {},
       {s},
       {},
       a.id,
       OrvaneError::deviceNotFound(a.id)},
  };
  // The view and sightings are captured when make() runs, so each case needs fresh ones built
  // before it.
  for (const auto& c : cases) {
    activity = std::make_shared<FakeFirmwareActivity>();
    for (const auto& busy : c.busy) activity->mark(busy);
    sightings = std::make_shared<KeyboardSightings>();
    auto automation = make();
    // An earlier listing records sightings that the named-keyboard rules then consult.
    if (!c.earlier.empty()) {
      discovery->set(c.earlier);
      automation.keyboards();
    }
    discovery->set(c.list);
    const auto outcome =
        outcomeOf([&]() -> Outcome { return automation.keyboard(c.request).id.locationID; });
    // The text comparison gives a readable failure, and the exact comparison also checks payloads.
    EXPECT_EQ(describe(outcome), describe(c.expected)) << c.name;
    EXPECT_TRUE(outcome == c.expected) << c.name;
  }
}

TEST_F(KeyboardAutomationTest, WithoutActivityNothingCountsAsUpdating) {
  const auto a = attach(kTarok, 1);
  // Without an activity view the mark is ignored: the empty list gives noKeyboard, and status
  // proceeds once the keyboard is listed.
  activity->mark(a.id);
  auto automation = make(false);
  EXPECT_TRUE(outcomeOf([&]() -> Outcome {
                return automation.keyboard(std::nullopt).id.locationID;
              }) == Outcome(AutomationError::noKeyboard()));
  discovery->set({a});
  EXPECT_EQ(automation.status(a.id).keyboard, a);
}

// MARK: Reads

TEST_F(KeyboardAutomationTest, StatusReadsASnapshotOnlyThroughTheVendorInterface) {
  const auto ready = attach(kTarok, 1);
  const auto bare = attach(kTarok, 2, false);
  discovery->set({ready, bare});
  auto automation = make();

  const auto report = automation.status(ready.id);
  EXPECT_EQ(report.keyboard, ready);
  EXPECT_EQ(report.model, model(kTarok));
  ASSERT_TRUE(report.snapshot);
  EXPECT_EQ(report.snapshot->battery->percent, 87);
  EXPECT_EQ(report.snapshot->configuration.profiles.size(), 3u);

  const auto openings = provider->openings().size();
  // A keyboard without a vendor interface gets a report with no snapshot, and no channel is opened
  // for it.
  const auto bareReport = automation.status(bare.id);
  EXPECT_EQ(bareReport.keyboard, bare);
  EXPECT_FALSE(bareReport.snapshot);
  EXPECT_EQ(provider->openings().size(), openings);

  // Marking the keyboard busy makes status refuse it.
  activity->mark(ready.id);
  EXPECT_TRUE(outcomeOf([&]() -> Outcome {
                return automation.status(ready.id).keyboard.id.locationID;
              }) == Outcome(AutomationError::firmwareUpdateInProgress()));
}

TEST_F(KeyboardAutomationTest, BatteryChecksInOrder) {
  const auto wireless = attach(kTarok, 1);
  const auto bare = attach(kTarok, 2, false);
  const auto wired = attach(kSingleColor, 3);
  const auto updating = attach(kTarok, 4);
  discovery->set({wireless, bare, wired, updating});
  activity->mark(updating.id);
  auto automation = make();
  EXPECT_EQ(automation.battery(wireless.id).percent, 87);

  struct Case {
    KeyboardID id;
    Outcome expected;
  };
  const Case cases[] = {
      {wired.id, AutomationError::noBattery(model(kSingleColor))},
      {bare.id, OrvaneError::interfaceNotFound(0xFF1C)},
      {updating.id, AutomationError::firmwareUpdateInProgress()},
  };
  // Each refusal happens before any channel opens, so the count of openings does not change.
  const auto openings = provider->openings().size();
  for (const auto& c : cases) {
    auto outcome =
        outcomeOf([&]() -> Outcome { return std::uint32_t(automation.battery(c.id).percent); });
    EXPECT_TRUE(outcome == c.expected) << describe(outcome);
  }
  EXPECT_EQ(provider->openings().size(), openings);
}

TEST_F(KeyboardAutomationTest, EffectsAndPresets) {
  const auto bare = attach(kSingleColor, 1, false);
  discovery->set({bare});
  storedPresets = {ProfilePreset(UUID::random(), "a", {}, std::nullopt, {})};
  auto automation = make();
  // Effects come from the model's catalogue entry and need no channel, so a keyboard without a
  // vendor interface still works.
  const auto effects = automation.effects(std::nullopt);
  EXPECT_EQ(effects.keyboard, bare);
  EXPECT_EQ(effects.effects, model(kSingleColor).lightingEffects);
  EXPECT_EQ(automation.presets(), storedPresets);
}

// MARK: Settings

TEST_F(KeyboardAutomationTest, ValidationTable) {
  auto request = [](auto&& edit) {
    SettingsRequest r;
    edit(r);
    return r;
  };
  using Color = SettingsRequest::Color;
  struct Case {
    const char* name;
    std::uint16_t productID;
    SettingsRequest request;
    std::optional<AutomationError> error;
    ProfileFieldSet fields;
  };
  // The ranges the table proves are brightness and speed 0 to 4, and sleep seconds 0 and 300
  // accepted with 29, 301 and -30 refused. Deep-sleep minutes 0 and 15 are accepted and 14 and 301
  // refused. An empty request is refused before capabilities are checked. A fixed colour writes
  // both the randomColor and color fields, while random writes randomColor alone. Effect names
  // match in English or Chinese. In the last case brightness is checked, and fails, before sleep.
  const Case cases[] = {
      {"empty", kTarok, {}, AutomationError::nothingToChange(), {}},
      {"empty on a model without lighting",
       kNoLighting,
       {},
       AutomationError::nothingToChange(),
       {}},
      {"effect by English name",
       kTarok,
       request([](auto& r) { r.effect = "Breathing"; }),
       std::nullopt,
       {ProfileField::effect}},
      {"effect by Chinese name",
       kSingleColor,
       request([](auto& r) { r.effect = "常亮"; }),
       std::nullopt,
       {ProfileField::effect}},
      {"unknown effect",
       kTarok,
       request([](auto& r) { r.effect = "Disco"; }),
       AutomationError::unknownEffect("Disco", model(kTarok)),
       {}},
      {"effect without lighting",
       kNoLighting,
       request([](auto& r) { r.effect = "Wave"; }),
       AutomationError::fieldUnsupported(ProfileField::effect, model(kNoLighting)),
       {}},
      {"brightness 0 and 4",
       kTarok,
       request([](auto& r) {
         r.brightness = 4;
         r.speed = 0;
       }),
       std::nullopt,
       {ProfileField::brightness, ProfileField::speed}},
      {"brightness 5",
       kTarok,
       request([](auto& r) { r.brightness = 5; }),
       AutomationError::valueOutOfRange(ProfileField::brightness, 5),
       {}},
      {"brightness -1",
       kTarok,
       request([](auto& r) { r.brightness = -1; }),
       AutomationError::valueOutOfRange(ProfileField::brightness, -1),
       {}},
      {"speed 5",
       kTarok,
       request([](auto& r) { r.speed = 5; }),
       AutomationError::valueOutOfRange(ProfileField::speed, 5),
       {}},
      {"brightness without lighting",
       kNoLighting,
       request([](auto& r) { r.brightness = 1; }),
       AutomationError::fieldUnsupported(ProfileField::brightness, model(kNoLighting)),
       {}},
      {"fixed colour",
       kTarok,
       request([](auto& r) {
         r.color = Color::fixed({1, 2, 3});
       }),
       std::nullopt,
       {ProfileField::randomColor, ProfileField::color}},
      {"random colour",
       kTarok,
       request([](auto& r) { r.color = Color::random(); }),
       std::nullopt,
       {ProfileField::randomColor}},
      {"fixed colour, single-colour model",
       kSingleColor,
       request([](auto& r) {
         r.color = Color::fixed({1, 2, 3});
       }),
       AutomationError::fieldUnsupported(ProfileField::color, model(kSingleColor)),
       {}},
      {"random colour, single-colour model",
       kSingleColor,
       request([](auto& r) { r.color = Color::random(); }),
       AutomationError::fieldUnsupported(ProfileField::randomColor, model(kSingleColor)),
       {}},
      {"sleep 0, 30, deep sleep 15",
       kTarok,
       request([](auto& r) {
         r.sleepSeconds = 0;
         r.deepSleepMinutes = 15;
       }),
       std::nullopt,
       {ProfileField::sleepSeconds, ProfileField::deepSleepMinutes}},
      {"sleep 300, deep sleep 0",
       kTarok,
       request([](auto& r) {
         r.sleepSeconds = 300;
         r.deepSleepMinutes = 0;
       }),
       std::nullopt,
       {ProfileField::sleepSeconds, ProfileField::deepSleepMinutes}},
      {"sleep 29",
       kTarok,
       request([](auto& r) { r.sleepSeconds = 29; }),
       AutomationError::valueOutOfRange(ProfileField::sleepSeconds, 29),
       {}},
      {"sleep 301",
       kTarok,
       request([](auto& r) { r.sleepSeconds = 301; }),
       AutomationError::valueOutOfRange(ProfileField::sleepSeconds, 301),
       {}},
      {"sleep -30",
       kTarok,
       request([](auto& r) { r.sleepSeconds = -30; }),
       AutomationError::valueOutOfRange(ProfileField::sleepSeconds, -30),
       {}},
      {"deep sleep 14",
       kTarok,
       request([](auto& r) { r.deepSleepMinutes = 14; }),
       AutomationError::valueOutOfRange(ProfileField::deepSleepMinutes, 14),
       {}},
      {"deep sleep 301",
       kTarok,
       request([](auto& r) { r.deepSleepMinutes = 301; }),
       AutomationError::valueOutOfRange(ProfileField::deepSleepMinutes, 301),
       {}},
      {"sleep without sleep settings",
       kSingleColor,
       request([](auto& r) { r.sleepSeconds = 60; }),
       AutomationError::fieldUnsupported(ProfileField::sleepSeconds, model(kSingleColor)),
       {}},
      {"first failing check wins",
       kTarok,
       request([](auto& r) {
         r.brightness = 9;
         r.sleepSeconds = 1;
       }),
       AutomationError::valueOutOfRange(ProfileField::brightness, 9),
       {}},
  };
  for (const auto& c : cases) {
    try {
      // validate needs only the model, not a keyboard or channel.
      const auto patch = KeyboardAutomation::validate(c.request, model(c.productID));
      EXPECT_FALSE(c.error) << c.name;
      EXPECT_EQ(patch.fields, c.fields) << c.name;
    } catch (const AutomationError& error) {
      ASSERT_TRUE(c.error) << c.name << ": " << error.what();
      EXPECT_EQ(error, *c.error) << c.name << ": " << error.what();
    }
  }
}

TEST_F(KeyboardAutomationTest, ValidatedPatchCarriesTheValuesAskedFor) {
  SettingsRequest request;
  // "static" resolves to effect code 3 on this model. Fields not asked for keep default values,
  // with sleep at 0, and the patch's field set decides what is written.
  request.effect = "static";
  request.brightness = 3;
  request.color = SettingsRequest::Color::fixed({9, 8, 7});
  const auto patch = KeyboardAutomation::validate(request, model(kTarok));
  ASSERT_TRUE(patch.values);
  EXPECT_EQ(patch.values->effect, 3);
  EXPECT_EQ(patch.values->brightness, 3);
  EXPECT_FALSE(patch.values->randomColor);
  EXPECT_EQ(patch.values->color, (LEDColor{9, 8, 7}));
  EXPECT_EQ(patch.values->sleepSeconds, 0);
}

TEST_F(KeyboardAutomationTest, ApplySettingsWritesTheActiveProfileAndAnnouncesOnce) {
  const auto tarok = attach(kTarok, 1);
  auto channel = provider->add(tarok.id);
  // The active profile is 1, so a request naming no profile writes profile 1 and leaves profile 0
  // at its starting brightness of 2.
  channel->setActiveProfile(1);
  discovery->set({tarok});
  auto automation = make();
  auto changes = automation.changes();

  SettingsRequest request;
  request.brightness = 4;
  request.color = SettingsRequest::Color::random();
  const auto result = automation.applySettings(request, std::nullopt, std::nullopt);
  EXPECT_EQ(result.keyboard, tarok);
  EXPECT_EQ(result.model, model(kTarok));
  EXPECT_EQ(result.profile, 1);
  EXPECT_EQ(result.settings()->brightness, 4);
  EXPECT_TRUE(channel->profileBlock(1).settings().randomColor);
  EXPECT_EQ(channel->profileBlock(0).settings().brightness, 2);  // untouched

  // Exactly one change is published, carrying the full read-back configuration, and exactly one
  // cross-process signal is posted.
  auto change = changes.nextUntil(Deadline::after(0s)).value;
  ASSERT_TRUE(change);
  EXPECT_EQ(*change, (ExternalConfigurationChange{
                         tarok.id, ConfigurationChange::configuration(result.configuration)}));
  EXPECT_TRUE(drain(changes).empty());
  EXPECT_EQ(signals->posts(),
            std::vector<CrossProcessSignal>{CrossProcessSignal::configurationChanged});
}

TEST_F(KeyboardAutomationTest, ApplySettingsToANamedProfile) {
  const auto tarok = attach(kTarok, 1);
  auto channel = provider->add(tarok.id);
  discovery->set({tarok});
  auto automation = make();
  SettingsRequest request;
  request.sleepSeconds = 0;
  // Profile 2 is written while the active profile stays 0; profile 0 keeps the fake's starting
  // sleep of 120 seconds.
  const auto result = automation.applySettings(request, 2, tarok.id);
  EXPECT_EQ(result.profile, 2);
  EXPECT_EQ(result.configuration.activeProfile, 0);
  EXPECT_EQ(channel->profileBlock(2).settings().sleepSeconds, 0);
  EXPECT_EQ(channel->profileBlock(0).settings().sleepSeconds, 120);
}

TEST_F(KeyboardAutomationTest, FailuresAnnounceNothing) {
  const auto tarok = attach(kTarok, 1);
  const auto bare = attach(kTarok, 2, false);
  const auto updating = attach(kTarok, 3);
  auto channel = provider->add(tarok.id);
  discovery->set({tarok, bare, updating});
  activity->mark(updating.id);
  auto automation = make();
  auto changes = automation.changes();

  SettingsRequest valid;
  valid.brightness = 1;
  SettingsRequest random;
  random.color = SettingsRequest::Color::random();
  struct Case {
    const char* name;
    std::function<void()> call;
    Outcome expected;
  };
  // Keyboard checks for the vendor interface and firmware activity come before the empty-request
  // check. Profiles are checked against the model's three, so 0 to 2 are valid. None of these
  // cases reaches the configurator.
  const Case cases[] = {
      {"empty request, vendor interface missing",
       [&] { automation.applySettings({}, std::nullopt, bare.id); },
       OrvaneError::interfaceNotFound(0xFF1C)},
      {"empty request, updating", [&] { automation.applySettings({}, std::nullopt, updating.id); },
       AutomationError::firmwareUpdateInProgress()},
      {"empty request", [&] { automation.applySettings({}, std::nullopt, tarok.id); },
       AutomationError::nothingToChange()},
      {"profile 3", [&] { automation.applySettings(valid, 3, tarok.id); },
       AutomationError::profileOutOfRange(3, model(kTarok))},
      {"profile -1", [&] { automation.applySettings(valid, -1, tarok.id); },
       AutomationError::profileOutOfRange(-1, model(kTarok))},
      {"switch to profile 3", [&] { automation.activateProfile(3, tarok.id); },
       AutomationError::profileOutOfRange(3, model(kTarok))},
      {"switch to profile -1", [&] { automation.activateProfile(-1, tarok.id); },
       AutomationError::profileOutOfRange(-1, model(kTarok))},
      {"switch without vendor interface", [&] { automation.activateProfile(0, bare.id); },
       OrvaneError::interfaceNotFound(0xFF1C)},
      {"switch while updating", [&] { automation.activateProfile(0, updating.id); },
       AutomationError::firmwareUpdateInProgress()},
  };
  for (const auto& c : cases) {
    auto outcome = outcomeOf([&]() -> Outcome {
      c.call();
      return 0u;
    });
    EXPECT_TRUE(outcome == c.expected) << c.name << ": " << describe(outcome);
  }
  EXPECT_EQ(applies.load(), 0);

  // A write the keyboard refuses passes its error through.
  channel->rejectCommand(0x06);
  auto refused = outcomeOf([&]() -> Outcome {
    automation.applySettings(valid, std::nullopt, tarok.id);
    return 0u;
  });
  EXPECT_TRUE(std::holds_alternative<OrvaneError>(refused)) << describe(refused);
  EXPECT_EQ(applies.load(), 1);

  EXPECT_TRUE(drain(changes).empty());
  EXPECT_TRUE(signals->posts().empty());
}

// Resolution runs first, so a missing keyboard gives noKeyboard, not nothingToChange.
TEST_F(KeyboardAutomationTest, EmptyRequestWithoutKeyboardIsNoKeyboard) {
  auto automation = make();
  auto outcome = outcomeOf([&]() -> Outcome {
    automation.applySettings({}, std::nullopt, std::nullopt);
    return 0u;
  });
  EXPECT_TRUE(outcome == Outcome(AutomationError::noKeyboard())) << describe(outcome);
}

TEST_F(KeyboardAutomationTest, ActivateProfileSwitchesAndAnnounces) {
  const auto tarok = attach(kTarok, 1);
  auto channel = provider->add(tarok.id);
  discovery->set({tarok});
  auto automation = make();
  auto changes = automation.changes();
  // With no keyboard named, the single one is used; the fake's config space holds the new active
  // profile in byte 0.
  const auto result = automation.activateProfile(2, std::nullopt);
  EXPECT_EQ(result.profile, 2);
  EXPECT_EQ(result.configuration.activeProfile, 2);
  EXPECT_EQ(channel->configSpace()[0], 2);
  EXPECT_EQ(drain(changes), std::vector<std::uint32_t>{1});
  EXPECT_EQ(signals->posts().size(), 1u);
}

// MARK: Presets

TEST_F(KeyboardAutomationTest, ApplyPreset) {
  const auto tarok = attach(kTarok, 1);
  const auto single = attach(kSingleColor, 2);
  const auto bare = attach(kNoLighting, 3);
  auto tarokChannel = provider->add(tarok.id);
  auto singleChannel = provider->add(single.id);
  discovery->set({tarok, single, bare});

  // Effect 12 (Curve) exists on RGB models only.
  const ProfileSettings settings{12, 1, 3, false, LEDColor{5, 6, 7}, 60, 20};
  // One preset is bound to the Tarok product and the other to any model.
  const ProfilePreset forTarok(UUID::random(), "tarok", {}, kTarok, settings);
  const ProfilePreset anyModel(UUID::random(), "any", {}, std::nullopt, settings);
  storedPresets = {forTarok, anyModel};
  auto automation = make();
  auto changes = automation.changes();

  const auto onTarok = automation.applyPreset(forTarok.id, 1, tarok.id);
  EXPECT_EQ(onTarok.profile, 1);
  EXPECT_EQ(tarokChannel->profileBlock(1).settings(), settings);

  const auto before = singleChannel->profileBlock(0).settings();
  // On the single-colour model effect 12 is unknown and left out, while the other fields the model
  // supports take the preset's values.
  automation.applyPreset(anyModel.id, std::nullopt, single.id);
  const auto after = singleChannel->profileBlock(0).settings();
  EXPECT_EQ(after.effect, before.effect);  // unknown code left out
  EXPECT_EQ(after.brightness, 1);
  EXPECT_EQ(after.speed, 3);
  EXPECT_EQ(drain(changes), (std::vector<std::uint32_t>{1, 2}));

  struct Case {
    const char* name;
    UUID preset;
    std::optional<KeyboardID> keyboard;
    Outcome expected;
  };
  const UUID missing = UUID::random();
  // Refusals name the preset by its name, and a model without lighting leaves nothing to write.
  // None of these announce, so posts stay at two.
  const Case cases[] = {
      {"missing", missing, tarok.id, AutomationError::presetNotFound(missing)},
      {"other product", forTarok.id, single.id, AutomationError::presetIncompatible("tarok")},
      {"nothing applicable", anyModel.id, bare.id, AutomationError::nothingToChange()},
  };
  for (const auto& c : cases) {
    auto outcome = outcomeOf([&]() -> Outcome {
      automation.applyPreset(c.preset, std::nullopt, c.keyboard);
      return 0u;
    });
    EXPECT_TRUE(outcome == c.expected) << c.name << ": " << describe(outcome);
  }
  EXPECT_TRUE(drain(changes).empty());
  EXPECT_EQ(signals->posts().size(), 2u);
}

// Preset lookup comes before resolution, so discovery is never called.
TEST_F(KeyboardAutomationTest, MissingPresetFailsBeforeResolution) {
  auto automation = make();
  const UUID missing = UUID::random();
  auto outcome = outcomeOf([&]() -> Outcome {
    automation.applyPreset(missing, std::nullopt, std::nullopt);
    return 0u;
  });
  EXPECT_TRUE(outcome == Outcome(AutomationError::presetNotFound(missing))) << describe(outcome);
  EXPECT_EQ(discovery->calls(), 0);
}

// MARK: Relay

TEST_F(KeyboardAutomationTest, RelayRereadsOtherProcessesChanges) {
  const auto tarok = attach(kTarok, 1);
  const auto bare = attach(kTarok, 2, false);
  const auto updating = attach(kTarok, 3);
  const auto unreadable = attach(kTarok, 4);
  // This keyboard's fake stays silent to one command, so its configuration read fails.
  provider->add(unreadable.id)->silenceCommand(0x05);
  discovery->set({tarok, bare, updating, unreadable});
  activity->mark(updating.id);
  auto automation = make();
  auto changes = automation.changes();

  // The relay runs until its observation ends or its task is stopped.
  std::jthread relay([&](std::stop_token stop) {
    TaskContext::StopScope scope(stop);
    automation.relayExternalChanges();
  });
  // A delivery made before the relay observes would be lost, so the test waits for a live
  // observer.
  ASSERT_TRUE(orvane::testing::eventually(
      [&] { return signals->liveObservers(CrossProcessSignal::configurationChanged) > 0; }));
  // On one delivery the relay rereads each listed keyboard that has a vendor interface and is not
  // updating. It announces only the successful read, as a configuration change, and posts nothing
  // cross-process.
  signals->deliver(CrossProcessSignal::configurationChanged);
  auto change = changes.next();
  ASSERT_TRUE(change);
  EXPECT_EQ(change->keyboardID, tarok.id);
  ASSERT_TRUE(change->change.is<ConfigurationChange::Configuration>());

  // The observation ending ends the relay.
  signals->finish(CrossProcessSignal::configurationChanged);
  relay.join();
  EXPECT_TRUE(drain(changes).empty());  // nothing from the others
  EXPECT_EQ(reads.load(), 2);           // the ready one and the unreadable one
  EXPECT_TRUE(signals->posts().empty());
}

TEST_F(KeyboardAutomationTest, RelayStopsWithItsTask) {
  auto automation = make();
  std::jthread relay([&](std::stop_token stop) {
    TaskContext::StopScope scope(stop);
    automation.relayExternalChanges();
  });
  ASSERT_TRUE(orvane::testing::eventually(
      [&] { return signals->liveObservers(CrossProcessSignal::configurationChanged) > 0; }));
  // A stop request ends the relay's wait, and it releases its observer.
  relay.request_stop();
  relay.join();
  EXPECT_EQ(signals->liveObservers(CrossProcessSignal::configurationChanged), 0);
}

TEST_F(KeyboardAutomationTest, RelayOverInertSignalsReturnsAtOnce) {
  // Process-local observations end at once, so the relay returns without listing keyboards.
  auto automation =
      make(true, KeyboardAutomation::Timing::standard(), std::make_shared<ProcessLocalSignals>());
  automation.relayExternalChanges();
  EXPECT_EQ(discovery->calls(), 0);
}

TEST(KeyboardAutomationClock, ContinuousClockSleepsAndStops) {
  // The real clock sleeps at least as long as asked, and an already-stopped token throws
  // CancellationError instead of sleeping for an hour.
  auto clock = KeyboardAutomation::continuousClock();
  const auto start = ContinuousClock::now();
  clock(2ms, {});
  EXPECT_GE(ContinuousClock::now() - start, 2ms);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(clock(1h, stop.get_token()), CancellationError);
}

}  // namespace orvane::keyboard_automation_tests
