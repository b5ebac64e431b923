/*
 * Tests DeviceInfoFeature, the reducer behind the keyboard overview. A TestStore sends actions,
 * receives the actions that follow from them, and checks each resulting state against the expected
 * change. The fixture wires a test clock, a fixed date, a diagnostic event log and client closures
 * into Dependencies. Tests replace the closures they need, and `stallFirstReads` makes reads hang
 * so that disconnection and leaving the overview can cancel them. Results carry a keyboard id, a
 * revision and a generation, so results for another keyboard, a superseded read or a read older
 * than a shown change are dropped, as the log's events confirm.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceInfo/DeviceInfoFeatureTestStore.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneFeatures/DeviceInfo/DeviceInfoFeature.hpp"
#include "OrvaneFeaturesTests/DeviceInfo/DeviceInfoTestData.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane {

// What a test report shows of a state that differs from the expected one.
void to_json(Json& json, const DeviceInfoFeature::State& state) {
  using testing::loadPhase;
  // Loadables print only as their phase, so the vendor's revision, generation and queue length are
  // added; tests change these without changing the phase.
  json =
      Json{{"keyboard", state.keyboard.id.description()},
           {"isConnected", state.isConnected},
           {"vendor", loadPhase(state.vendor)},
           {"firmware", loadPhase(state.firmware)},
           {"latestRelease", loadPhase(state.latestRelease)},
           {"lastUpdated", state.lastUpdated ? state.lastUpdated->time_since_epoch().count() : -1},
           {"refreshError", state.refreshError.value_or("none")},
           {"revision", state.vendor.revision},
           {"generation", state.vendor.generation},
           {"pending", state.vendor.pending.size()}};
  // Battery and active effect are added only when a snapshot is loaded, with a missing battery
  // printed as -1.
  if (const auto* snapshot = state.vendor.value()) {
    json["battery"] = snapshot->battery ? snapshot->battery->percent : -1;
    json["activeEffect"] = snapshot->activeProfileConfig().effect();
  }
}

namespace testing::deviceinfo {
namespace {

using namespace std::chrono_literals;
using F = DeviceInfoFeature;
using State = F::State;
using Release = std::optional<FirmwareRelease>;

// The firmware status that stubbed firmware reads return and that loaded states show.
constexpr DeviceFirmwareStatus kFirmware{0x0116, 0xCFE1A03E};

// Each test gets a fresh fixture, so closures set on `dependencies` in one test do not carry into
// another.
class DeviceInfoFeatureTest : public ::testing::Test {
 protected:
  DeviceInfoFeatureTest() {
    // The store and the feature share one TestClock, so advancing it wakes the feature's timer.
    dependencies.clock = clock;
    // `now` reads the member `date`, so moving `date` changes the time stamped into lastUpdated.
    dependencies.now = [this] { return date; };
    dependencies.diagnostics = log.port();
  }

  TestStore<F> store(State initial) {
    // The dependencies are copied into a new container at this call, so closures must be set
    // before the store is made.
    return TestStore<F>(std::move(initial), F(std::make_shared<const Dependencies>(dependencies)),
                        {.clock = clock});
  }

  // A state whose first read has been applied.
  static State loaded(KeyboardSummary keyboard = wirelessKeyboard()) {
    State state(std::move(keyboard));
    state.vendor = Loadable<VendorSnapshot>::loaded(snapshot());
    state.firmware = Loadable<DeviceFirmwareStatus>::loaded(kFirmware);
    state.latestRelease = Loadable<Release>::loaded(release());
    return state;
  }

  // Filters the log by operation, so tests can count applied, ignored or refresh events.
  std::vector<DiagnosticEvent> events(DiagnosticOperation operation) {
    std::vector<DiagnosticEvent> matching;
    for (const auto& event : log.events()) {
      if (event.operation == operation) matching.push_back(event);
    }
    return matching;
  }

  // The first reads hang until they are cancelled (`started` says the vendor
  // read runs); once `stalled` is cleared, reads give `next` and `latest`,
  // the release only after `catalog`. The first fetch may be cancelled before
  // it starts: reads are told apart by when they run, not by counting calls.
  void stallFirstReads(VendorSnapshot next, Release latest) {
    dependencies.keyboardClient.vendorSnapshot = [this, next](const KeyboardSummary&) {
      // `stalled` is read when a read runs, not when the closure is made, so clearing it lets
      // later reads through.
      if (stalled) {
        started.succeed();
        blockUntilCancelled();
      }
      return next;
    };
    dependencies.keyboardClient.firmwareStatus = [](const KeyboardSummary&) { return kFirmware; };
    dependencies.firmwareClient.latestRelease = [this, latest](const KeyboardModel&) {
      if (stalled) blockUntilCancelled();
      // Even when not stalled, the release fetch waits until `catalog` succeeds, honouring the
      // running task's stop token.
      Reply<void>(catalog).wait(TaskContext::current().stopToken);
      return latest;
    };
  }

  FailOnIssues failOnIssues;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  EventLog log;
  Dependencies dependencies;
  std::chrono::sys_seconds date{std::chrono::seconds{1'800'000'000}};
  // Read by the stubbed reads while the test body clears it.
  std::atomic<bool> stalled = true;
  Reply<void> started;
  Reply<void> catalog;
};

TEST_F(DeviceInfoFeatureTest, FirstTaskReadsEverythingAndTicksEveryThirtySeconds) {
  // Wraps the test clock and records the duration of each sleep requested, which the checks below
  // compare.
  auto recording = std::make_shared<RecordingClock>(clock);
  dependencies.clock = recording;
  dependencies.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) { return snapshot(57); };
  dependencies.keyboardClient.firmwareStatus = [](const KeyboardSummary&) { return kFirmware; };
  dependencies.keyboardClient.battery = [](const KeyboardSummary&) { return battery(55); };
  Reply<void> catalog;
  // The captured Reply shares its state with `catalog`: succeeding the outer one later releases
  // this wait.
  dependencies.firmwareClient.latestRelease = [catalog](const KeyboardModel& model) mutable {
    EXPECT_EQ(model.name, "QV TAROK 75");
    catalog.wait(TaskContext::current().stopToken);
    return Release(release());
  };
  auto test = store(State(wirelessKeyboard()));

  // The task first sends Refresh, which marks all three values as loading and starts generation 1;
  // the three reads then report back.
  const TaskHandle task = test.send(F::Task{});
  test.receive<F::Refresh>([](State& state) {
    state.vendor = Loadable<VendorSnapshot>::loading();
    state.firmware = Loadable<DeviceFirmwareStatus>::loading();
    state.latestRelease = Loadable<Release>::loading();
    state.vendor.generation = 1;
  });
  test.receive<F::VendorLoaded>([&](State& state) {
    state.vendor = Loadable<VendorSnapshot>::loaded(snapshot(57));
    state.lastUpdated = date;
  });
  test.receive<F::FirmwareLoaded>(
      [](State& state) { state.firmware = Loadable<DeviceFirmwareStatus>::loaded(kFirmware); });
  // The release result arrives only after the catalog is released.
  catalog.succeed();
  test.receive<F::ReleaseLoaded>(
      [](State& state) { state.latestRelease = Loadable<Release>::loaded(release()); });

  // The timer asks for 30 s at a time and has not ticked after 29 s.
  ASSERT_TRUE(clock->waitForSleepers(1));
  EXPECT_EQ(recording->sleeps(), std::vector<Clock::Duration>{30s});
  clock->advance(29s);
  ASSERT_TRUE(clock->waitForSleepers(1));
  EXPECT_EQ(recording->sleeps(), std::vector<Clock::Duration>{30s});

  // Moving `date` first makes the battery read stamp lastUpdated with the later time; the one
  // remaining second completes the 30 s sleep.
  date += 30s;
  clock->advance(1s);
  test.receive<F::BatteryTick>();
  // The battery read replaces only the snapshot's battery.
  test.receive<F::BatteryLoaded>([&](State& state) {
    *state.vendor.value() = state.vendor.value()->replacing(battery(55));
    state.lastUpdated = date;
  });
  ASSERT_TRUE(clock->waitForSleepers(1));
  // After the tick the timer asks for another 30 s.
  EXPECT_EQ(recording->sleeps(), (std::vector<Clock::Duration>{30s, 30s}));

  // Leaving the overview ends the timer.
  task.cancel();
  test.finish();
}

TEST_F(DeviceInfoFeatureTest, TaskWithDataShownOnlyStartsTheTimer) {
  // With a snapshot already loaded the task sends no Refresh and only runs the timer until it is
  // cancelled.
  auto test = store(loaded());
  const TaskHandle task = test.send(F::Task{});
  EXPECT_TRUE(task.isRunning());
  task.cancel();
  test.finish();
}

TEST_F(DeviceInfoFeatureTest, BatteryTickReadsOnlyAConnectedWirelessKeyboardWithASnapshot) {
  struct Case {
    const char* name;
    State state;
    bool reads;
  };
  auto disconnected = loaded();
  disconnected.isConnected = false;
  auto loading = State(wirelessKeyboard());
  loading.vendor = Loadable<VendorSnapshot>::loading();
  auto failed = State(wirelessKeyboard());
  failed.vendor = Loadable<VendorSnapshot>::failed("键盘没有响应");
  // Only the first case reads. Each of the others lacks a wireless catalog model, a connection or
  // a loaded snapshot.
  const std::vector<Case> cases{
      {"wireless, shown", loaded(), true},
      {"wired", loaded(wiredKeyboard()), false},
      {"not in the catalog", loaded(unknownKeyboard()), false},
      {"disconnected", disconnected, false},
      {"nothing read yet", State(wirelessKeyboard()), false},
      {"first read running", loading, false},
      {"first read failed", failed, false},
  };
  std::atomic<int> reads = 0;
  dependencies.keyboardClient.battery = [&](const KeyboardSummary&) {
    ++reads;
    return battery(12);
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    // Reset for each case, so each count belongs to that case alone.
    reads = 0;
    auto test = store(item.state);
    test.send(F::BatteryTick{});
    if (item.reads) {
      test.receive<F::BatteryLoaded>([&](State& state) {
        *state.vendor.value() = state.vendor.value()->replacing(battery(12));
        state.lastUpdated = date;
      });
    }
    test.finish();
    EXPECT_EQ(reads, item.reads ? 1 : 0);
  }
}

TEST_F(DeviceInfoFeatureTest, AFailedBatteryReadChangesNothing) {
  auto test = store(loaded());
  test.send(F::BatteryLoaded{Error(OrvaneError::timeout("电量"))});
  test.finish();
}

TEST_F(DeviceInfoFeatureTest, StaleGenerationsAreDroppedWithoutAnEvent) {
  State state(wirelessKeyboard());
  state.vendor = Loadable<VendorSnapshot>::loading();
  state.firmware = Loadable<DeviceFirmwareStatus>::loading();
  state.latestRelease = Loadable<Release>::loading();
  state.vendor.generation = 3;
  auto test = store(state);

  // Results tagged with generation 2 while generation 3 is current are dropped: no state change,
  // no diagnostic event.
  test.send(F::VendorLoaded{snapshot(), 0, 2});
  test.send(F::FirmwareLoaded{kFirmware, wirelessKeyboard().id, 2});
  test.send(F::ReleaseLoaded{Release(release()), wirelessKeyboard().id, 2});
  test.finish();
  EXPECT_TRUE(log.events().empty());

  // The matching generation is applied and logged once, as a successful result under the
  // overview's origin.
  test.send(F::VendorLoaded{snapshot(), 0, 3}, [&](State& state) {
    state.vendor = Loadable<VendorSnapshot>::loaded(snapshot());
    state.lastUpdated = date;
  });
  test.finish();
  const auto applied = events(DiagnosticOperation::resultApplied);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].outcome, DiagnosticOutcome::success);
  EXPECT_EQ(applied[0].context.origin, DiagnosticOrigin::deviceInfo);
}

TEST_F(DeviceInfoFeatureTest, AReadOvertakenByAChangeIsDroppedWhileASnapshotIsShown) {
  auto test = store(loaded());
  const ProfileConfig changed = profileBlock(0, 10, 4, {1, 2, 3});
  test.send(
      F::ConfigurationSynchronized{wirelessKeyboard().id, ConfigurationChange::profile(changed)},
      [&](State& state) {
        // The change raises the revision to 1 and folds the new profile into the shown
        // configuration.
        state.vendor.revision = 1;
        *state.vendor.value() =
            state.vendor.value()->replacing(state.vendor.value()->configuration.replacing(changed));
      });
  // Started before the change: its configuration is older than the one shown.
  test.send(F::VendorLoaded{snapshot(20), 0, 0});
  test.finish();
  const auto ignored = events(DiagnosticOperation::resultIgnored);
  ASSERT_EQ(ignored.size(), 1u);
  EXPECT_EQ(ignored[0].outcome, DiagnosticOutcome::ignored);
  EXPECT_EQ(ignored[0].context.origin, DiagnosticOrigin::deviceInfo);
}

TEST_F(DeviceInfoFeatureTest, ChangesDuringTheFirstReadAreQueuedAndFoldedIntoIt) {
  State state(wirelessKeyboard());
  state.vendor = Loadable<VendorSnapshot>::loading();
  state.vendor.generation = 1;
  auto test = store(state);
  const ProfileConfig first = profileBlock(1, 10);
  const ProfileConfig other = profileBlock(2, 12);
  const ProfileConfig second = profileBlock(1, 15);

  // While the first read runs, each change raises the revision and joins the pending queue.
  test.send(
      F::ConfigurationSynchronized{wirelessKeyboard().id, ConfigurationChange::profile(first)},
      [&](State& s) {
        s.vendor.revision = 1;
        s.vendor.pending = {ConfigurationChange::profile(first)};
      });
  test.send(
      F::ConfigurationSynchronized{wirelessKeyboard().id, ConfigurationChange::profile(other)},
      [&](State& s) {
        s.vendor.revision = 2;
        s.vendor.pending.push_back(ConfigurationChange::profile(other));
      });
  // A later change of the same profile replaces the queued one and goes last.
  test.send(
      F::ConfigurationSynchronized{wirelessKeyboard().id, ConfigurationChange::profile(second)},
      [&](State& s) {
        s.vendor.revision = 3;
        s.vendor.pending = {ConfigurationChange::profile(other),
                            ConfigurationChange::profile(second)};
      });
  // A stale revision is still applied: nothing is shown yet.
  test.send(F::VendorLoaded{snapshot(), 0, 1}, [&](State& s) {
    VendorSnapshot expected = snapshot();
    // On arrival the queue is folded into the snapshot in order, `other` before `second`, and then
    // emptied.
    expected.configuration = expected.configuration.replacing(other).replacing(second);
    s.vendor = Loadable<VendorSnapshot>::loaded(expected);
    s.vendor.pending.clear();
    s.lastUpdated = date;
  });
  test.finish();

  // A whole configuration replaces the queue.
  State again(wirelessKeyboard());
  again.vendor = Loadable<VendorSnapshot>::loading();
  again.vendor.pending = {ConfigurationChange::profile(first), ConfigurationChange::profile(other)};
  auto replaced = store(again);
  replaced.send(F::ConfigurationSynchronized{wirelessKeyboard().id,
                                             ConfigurationChange::configuration(configuration(2))},
                [&](State& s) {
                  s.vendor.revision = 1;
                  s.vendor.pending = {ConfigurationChange::configuration(configuration(2))};
                });
  replaced.finish();
}

TEST_F(DeviceInfoFeatureTest, ChangesWithNothingReadOnlyCountTheRevision) {
  auto failed = State(wirelessKeyboard());
  failed.vendor = Loadable<VendorSnapshot>::failed("x");
  // With nothing read, or a failed read, a change raises only the revision and is not queued.
  for (const State& initial : {State(wirelessKeyboard()), failed}) {
    auto test = store(initial);
    test.send(F::ConfigurationSynchronized{wirelessKeyboard().id,
                                           ConfigurationChange::profile(profileBlock(0, 9))},
              [](State& s) { s.vendor.revision = 1; });
    test.finish();
  }
}

TEST_F(DeviceInfoFeatureTest, ResultsForAnotherKeyboardAreDropped) {
  State state(wirelessKeyboard());
  state.firmware = Loadable<DeviceFirmwareStatus>::loading();
  state.latestRelease = Loadable<Release>::loading();
  auto test = store(state);
  const KeyboardID other{0x046A, 0x01E2, 0x03200000};  // same model, another port

  // Results tagged with another keyboard's id change nothing.
  test.send(F::FirmwareLoaded{kFirmware, other, 0});
  test.send(F::ReleaseLoaded{Release(release()), other, 0});
  test.send(F::FirmwareLoaded{kFirmware, wirelessKeyboard().id, 0},
            [](State& s) { s.firmware = Loadable<DeviceFirmwareStatus>::loaded(kFirmware); });
  test.send(F::ReleaseLoaded{Release(), wirelessKeyboard().id, 0},
            [](State& s) { s.latestRelease = Loadable<Release>::loaded(std::nullopt); });
  // A failed fetch keeps what was loaded, also "no release".
  test.send(F::ReleaseLoaded{Error(OrvaneError::timeout("目录")), wirelessKeyboard().id, 0});
  test.send(F::FirmwareLoaded{Error(OrvaneError::timeout("固件")), wirelessKeyboard().id, 0});
  test.finish();
}

TEST_F(DeviceInfoFeatureTest, RefreshOfAnUnknownModelFailsAtOnce) {
  State state(unknownKeyboard());
  state.refreshError = "earlier";
  auto test = store(state);
  const std::string message = "该型号尚未适配";
  // An uncatalogued model fails both vendor and firmware at once, with the same message and
  // without any read; refreshError and the release stay as they were.
  test.send(F::Refresh{}, [&](State& s) {
    s.vendor = Loadable<VendorSnapshot>::failed(message);
    s.firmware = Loadable<DeviceFirmwareStatus>::failed(message);
  });
  test.finish();
}

TEST_F(DeviceInfoFeatureTest, RefreshWhileDisconnectedDoesNothing) {
  State state(wirelessKeyboard());
  state.isConnected = false;
  auto test = store(state);
  test.send(F::Refresh{});
  test.finish();
}

TEST_F(DeviceInfoFeatureTest, RefreshWithASnapshotShownKeepsItAndAWiredModelReadsNoFirmware) {
  State state = loaded(wiredKeyboard());
  state.firmware = Loadable<DeviceFirmwareStatus>::idle();
  state.refreshError = "上次失败";
  state.vendor.pending = {ConfigurationChange::profile(profileBlock(1))};
  // firmwareStatus stays unimplemented: a call would fail the test.
  dependencies.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) { return snapshot(80); };
  Reply<void> catalog;
  dependencies.firmwareClient.latestRelease = [catalog](const KeyboardModel&) mutable {
    catalog.wait(TaskContext::current().stopToken);
    return Release();
  };
  auto test = store(state);
  // With a snapshot shown, Refresh keeps the snapshot, clears the old error and only raises the
  // generation.
  test.send(F::Refresh{}, [](State& s) {
    s.refreshError.reset();
    s.vendor.generation = 1;
  });
  // The pending profile change is folded into the new snapshot and the queue is emptied.
  test.receive<F::VendorLoaded>([&](State& s) {
    VendorSnapshot expected = snapshot(80);
    expected.configuration = expected.configuration.replacing(profileBlock(1));
    s.vendor = Loadable<VendorSnapshot>::loaded(expected);
    s.vendor.pending.clear();
    s.lastUpdated = date;
  });
  catalog.succeed();
  // A loaded release is replaced by the new fetch.
  test.receive<F::ReleaseLoaded>(
      [](State& s) { s.latestRelease = Loadable<Release>::loaded(std::nullopt); });
  test.finish();
}

TEST_F(DeviceInfoFeatureTest, AFailedReadAfterASuccessfulOneKeepsTheSnapshot) {
  dependencies.keyboardClient.vendorSnapshot = [](const KeyboardSummary&) -> VendorSnapshot {
    throw OrvaneError::timeout("键盘");
  };
  dependencies.keyboardClient.firmwareStatus = [](const KeyboardSummary&) -> DeviceFirmwareStatus {
    throw OrvaneError::timeout("固件");
  };
  Reply<void> catalog;
  dependencies.firmwareClient.latestRelease = [catalog](const KeyboardModel&) mutable -> Release {
    catalog.wait(TaskContext::current().stopToken);
    throw OrvaneError::timeout("目录");
  };
  auto test = store(loaded());
  // Only the generation moves: the shown snapshot stays while the reads run again.
  test.send(F::Refresh{}, [](State& s) { s.vendor.generation = 1; });
  std::string message;
  test.receive<F::VendorLoaded>(
      [&](const F::VendorLoaded& action) {
        message = std::get<Error>(action.result).userFacingMessage();
        return !message.empty();
      },
      [&](State& s) { s.refreshError = message; });
  test.receive<F::FirmwareLoaded>();
  catalog.succeed();
  test.receive<F::ReleaseLoaded>();
  test.finish();

  const auto applied = events(DiagnosticOperation::resultApplied);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].outcome, DiagnosticOutcome::failed);
  // The read's span failed with the vendor error, under the overview's origin.
  const auto refreshes = events(DiagnosticOperation::refresh);
  // Of the two refresh events, the second is the read's finish.
  ASSERT_EQ(refreshes.size(), 2u);
  EXPECT_EQ(refreshes[1].phase, DiagnosticPhase::finished);
  EXPECT_EQ(refreshes[1].outcome, DiagnosticOutcome::timeout);
  EXPECT_EQ(refreshes[1].context.origin, DiagnosticOrigin::deviceInfo);
}

TEST_F(DeviceInfoFeatureTest, AFirstReadThatFailsShowsTheMessage) {
  struct Case {
    const char* name;
    OrvaneError vendorFailure;
    std::string message;
    std::optional<OrvaneError> firmwareFailure;
  };
  const Case cases[] = {
      {"vendor read failed", OrvaneError::unsupportedModel(), "该型号尚未适配", std::nullopt},
      // No udev rule: every read is refused, a failure like any other, its
      // message in the note and in both values.
      {"access refused", OrvaneError::accessDenied(),
       Error(OrvaneError::accessDenied()).userFacingMessage(), OrvaneError::accessDenied()},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    // The closures capture `item` by reference; it lives until the store finishes at the end of
    // this iteration.
    dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary&) -> VendorSnapshot {
      throw item.vendorFailure;
    };
    dependencies.keyboardClient.firmwareStatus = [&](const KeyboardSummary&) {
      if (item.firmwareFailure) throw *item.firmwareFailure;
      return kFirmware;
    };
    Reply<void> catalog;
    dependencies.firmwareClient.latestRelease = [catalog](const KeyboardModel&) mutable {
      catalog.wait(TaskContext::current().stopToken);
      return Release();
    };
    State state(wirelessKeyboard());
    state.vendor = Loadable<VendorSnapshot>::failed("上次");
    state.vendor.pending = {ConfigurationChange::profile(profileBlock(1))};
    auto test = store(state);
    // Over a failed earlier read, Refresh marks all three values as loading and drops the pending
    // queue.
    test.send(F::Refresh{}, [](State& s) {
      s.vendor = Loadable<VendorSnapshot>::loading();
      s.firmware = Loadable<DeviceFirmwareStatus>::loading();
      s.latestRelease = Loadable<Release>::loading();
      s.vendor.pending.clear();
      s.vendor.generation = 1;
    });
    // The message shows both in the failed vendor value and in refreshError.
    test.receive<F::VendorLoaded>([&](State& s) {
      s.vendor = Loadable<VendorSnapshot>::failed(item.message);
      s.refreshError = item.message;
    });
    // Firmware fails with the same message only when its read was refused too.
    test.receive<F::FirmwareLoaded>([&](State& s) {
      s.firmware = item.firmwareFailure ? Loadable<DeviceFirmwareStatus>::failed(item.message)
                                        : Loadable<DeviceFirmwareStatus>::loaded(kFirmware);
    });
    catalog.succeed();
    test.receive<F::ReleaseLoaded>(
        [](State& s) { s.latestRelease = Loadable<Release>::loaded(std::nullopt); });
    test.finish();
  }
}

TEST_F(DeviceInfoFeatureTest, DisconnectionStopsTheReadsAndReconnectionReadsAgain) {
  // Reads hang until cancelled, and the vendor read signals `started` once it runs.
  stallFirstReads(snapshot(40), release());
  auto test = store(State(wirelessKeyboard()));
  test.send(F::Refresh{}, [](State& s) {
    s.vendor = Loadable<VendorSnapshot>::loading();
    s.firmware = Loadable<DeviceFirmwareStatus>::loading();
    s.latestRelease = Loadable<Release>::loading();
    s.vendor.generation = 1;
  });
  test.send(F::ConfigurationSynchronized{wirelessKeyboard().id,
                                         ConfigurationChange::profile(profileBlock(1))},
            [](State& s) {
              s.vendor.revision = 1;
              s.vendor.pending = {ConfigurationChange::profile(profileBlock(1))};
            });
  // Waits until the vendor read is underway, so the disconnection below cancels a running read.
  ASSERT_TRUE(started.waitUntil(Deadline::after(5s)));

  // Unplugged: both counters move, the queue empties, what was shown stays.
  test.send(F::KeyboardUpdated{std::nullopt}, [](State& s) {
    s.isConnected = false;
    s.vendor.revision = 2;
    s.vendor.generation = 2;
    s.vendor.pending.clear();
  });
  test.finish();  // the reads were cancelled and sent nothing
  const auto refreshes = events(DiagnosticOperation::refresh);
  ASSERT_EQ(refreshes.size(), 2u);
  // The second refresh event is the read's finish, marked cancelled.
  EXPECT_EQ(refreshes[1].outcome, DiagnosticOutcome::cancelled);

  // Plugged in again: the summary is taken and everything is read again.
  stalled = false;
  KeyboardSummary back = wirelessKeyboard();
  back.releaseNumber = 0x0117;
  // Reconnection takes the new summary and sends Refresh, which only moves the generation to 3
  // because the values are still loading.
  test.send(F::KeyboardUpdated{back}, [&](State& s) {
    s.isConnected = true;
    s.keyboard = back;
  });
  test.receive<F::Refresh>([](State& s) { s.vendor.generation = 3; });
  test.receive<F::VendorLoaded>([&](State& s) {
    s.vendor = Loadable<VendorSnapshot>::loaded(snapshot(40));
    s.lastUpdated = date;
  });
  test.receive<F::FirmwareLoaded>(
      [](State& s) { s.firmware = Loadable<DeviceFirmwareStatus>::loaded(kFirmware); });
  catalog.succeed();
  test.receive<F::ReleaseLoaded>(
      [](State& s) { s.latestRelease = Loadable<Release>::loaded(release()); });

  // A changed summary while connected starts no read.
  KeyboardSummary renamed = back;
  renamed.product = "TAROK 75 v2";
  test.send(F::KeyboardUpdated{renamed}, [&](State& s) { s.keyboard = renamed; });
  test.finish();
}

TEST_F(DeviceInfoFeatureTest, ResultsWhileDisconnectedAreTurnedAway) {
  State state = loaded();
  state.isConnected = false;
  auto test = store(state);
  // None of the four results changes the state while disconnected, and exactly one resultIgnored
  // event is logged across them.
  test.send(F::VendorLoaded{snapshot(5), std::nullopt, std::nullopt});
  test.send(F::BatteryLoaded{battery(5)});
  test.send(F::FirmwareLoaded{DeviceFirmwareStatus{1, 2}, std::nullopt, std::nullopt});
  test.send(F::ReleaseLoaded{Release(), std::nullopt, std::nullopt});
  test.finish();
  ASSERT_EQ(events(DiagnosticOperation::resultIgnored).size(), 1u);
}

TEST_F(DeviceInfoFeatureTest, ReturningToTheOverviewRestartsReadsItsLeavingCancelled) {
  stallFirstReads(snapshot(66), release("0116"));
  auto test = store(State(wirelessKeyboard()));
  TaskHandle task = test.send(F::Task{});
  test.receive<F::Refresh>([](State& s) {
    s.vendor = Loadable<VendorSnapshot>::loading();
    s.firmware = Loadable<DeviceFirmwareStatus>::loading();
    s.latestRelease = Loadable<Release>::loading();
    s.vendor.generation = 1;
  });
  ASSERT_TRUE(started.waitUntil(Deadline::after(5s)));
  task.cancel();  // the overview left
  // The cancelled reads sent nothing back.
  test.finish();
  stalled = false;

  task = test.send(F::Task{});
  // The second task refreshes again as generation 2; the values are still loading, so only the
  // generation changes.
  test.receive<F::Refresh>([](State& s) { s.vendor.generation = 2; });
  test.receive<F::VendorLoaded>([&](State& s) {
    s.vendor = Loadable<VendorSnapshot>::loaded(snapshot(66));
    s.lastUpdated = date;
  });
  test.receive<F::FirmwareLoaded>(
      [](State& s) { s.firmware = Loadable<DeviceFirmwareStatus>::loaded(kFirmware); });
  catalog.succeed();
  test.receive<F::ReleaseLoaded>(
      [](State& s) { s.latestRelease = Loadable<Release>::loaded(release("0116")); });
  task.cancel();
  test.finish();
}

TEST_F(DeviceInfoFeatureTest, DelegateChangesNothing) {
  // A delegate action leaves this feature's state unchanged.
  auto test = store(loaded());
  test.send(F::Delegate{F::Show{KeyboardSection::firmware}});
  test.finish();
}

TEST(DeviceInfoFeatureState, UpdateAvailableComparesTheReleaseWithTheKeyboard) {
  struct Case {
    Loadable<Release> latest;
    std::uint16_t releaseNumber;
    std::optional<bool> expected;
  };
  // An idle, loading or failed fetch gives no answer. A loaded release offers an update only when
  // its version, read as hex, is above the keyboard's release number: 0117 over 0x0116 and FFFF
  // over 0xFFFE are updates, while "zz" is not.
  const std::vector<Case> cases{
      {Loadable<Release>::idle(), 0x0116, std::nullopt},
      {Loadable<Release>::loading(), 0x0116, std::nullopt},
      {Loadable<Release>::failed("x"), 0x0116, std::nullopt},
      {Loadable<Release>::loaded(std::nullopt), 0x0116, false},
      {Loadable<Release>::loaded(release("0117")), 0x0116, true},
      {Loadable<Release>::loaded(release("0116")), 0x0116, false},
      {Loadable<Release>::loaded(release("0115")), 0x0116, false},
      {Loadable<Release>::loaded(release("zz")), 0x0000, false},
      {Loadable<Release>::loaded(release("FFFF")), 0xFFFE, true},
  };
  for (const auto& item : cases) {
    State state(wirelessKeyboard());
    state.keyboard.releaseNumber = item.releaseNumber;
    state.latestRelease = item.latest;
    EXPECT_EQ(state.updateAvailable(), item.expected);
  }
  // A keyboard outside the catalog has no model, while the wireless test keyboard resolves to its
  // catalog entry.
  EXPECT_EQ(State(unknownKeyboard()).model(), nullptr);
  ASSERT_NE(State(wirelessKeyboard()).model(), nullptr);
  EXPECT_EQ(State(wirelessKeyboard()).model()->name, "QV TAROK 75");
}

}  // namespace
}  // namespace testing::deviceinfo
}  // namespace orvane
