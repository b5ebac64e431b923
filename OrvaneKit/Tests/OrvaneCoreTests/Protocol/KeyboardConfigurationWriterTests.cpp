/*
 * Exercises KeyboardConfigurationWriter, which runs one configuration write at a time per keyboard
 * and folds the changes that arrive meanwhile into a single pending write. ScriptedOperation is
 * the operation handed to the writer: it numbers each call, records the caller's task context, and
 * blocks until the test completes that call or its stop token fires. Caller runs apply on its own
 * thread and returns only once the writer counts it as a waiter, so callers started in sequence
 * queue in that order. Tests then inspect lane snapshots, call records and each caller's outcome.
 * The last test drives a real KeyboardConfigurator through an ExclusiveChannelProvider.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"
#include "OrvaneCore/Protocol/KeyboardConfigurationWriter.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "Support/FakeKeyboardChannel.hpp"

namespace orvane::keyboard_configuration_writer_tests {

using orvane::testing::eventually;

namespace {

// A catalog model (QV TAROK 75) and its vendor usage page.
constexpr std::uint16_t kVendorID = 0x046A;
constexpr std::uint16_t kProductID = 0x01E2;
constexpr HIDUsage kVendorUsage{0xFF1C, 1};
constexpr HIDUsage kKeyboardUsage{0x01, 6};

// The KeyboardID comes from the product id and location only, so two summaries at one location
// with different interface lists share an id but compare unequal. Each entry of vendorInterfaces
// adds one interface with the vendor usage; an empty list leaves only the keyboard-usage interface
// with id 1.
KeyboardSummary keyboard(std::uint32_t location, std::vector<std::uint64_t> vendorInterfaces = {10},
                         std::uint16_t productID = kProductID, std::string product = "Keyboard") {
  KeyboardSummary summary{{kVendorID, productID, location},
                          std::move(product),
                          "ORVANE",
                          std::nullopt,
                          "USB",
                          0x0100,
                          {}};
  for (auto id : vendorInterfaces)
    summary.interfaces.push_back({id, {kVendorUsage}, 64, 64, 0, {}});
  summary.interfaces.push_back({1, {kKeyboardUsage}, 8, 1, 0, {}});
  return summary;
}

// Patches only brightness of `profile` onto default settings, so two calls with equal arguments
// give equal intents and can be compared with EXPECT_EQ.
ConfigurationIntent brightness(int profile, std::int64_t value) {
  return ConfigurationIntent::withProfilePatch(
      profile, ProfilePatch::setting(&ProfileSettings::brightness, value, ProfileField::brightness,
                                     ProfileSettings{}));
}

ConfigurationIntent speed(int profile, std::int64_t value) {
  return ConfigurationIntent::withProfilePatch(
      profile, ProfilePatch::setting(&ProfileSettings::speed, value, ProfileField::speed,
                                     ProfileSettings{}));
}

// What call number n of the scripted operation returns.
KeyboardConfiguration configuration(int number) { return KeyboardConfiguration{number, {}}; }

// The operation the writer drives: every call waits until the test completes
// it (or, unless told to ignore it, until its stop token is requested, then
// fails with CancellationError).
class ScriptedOperation {
 public:
  // The origin and trace are read from TaskContext::current() on the thread that runs the
  // operation, which lets tests check that the writer carries the caller's context there.
  struct Call {
    ConfigurationIntent intent;
    KeyboardSummary keyboard;
    std::optional<DiagnosticOrigin> origin;
    std::optional<TraceContext> trace;
  };

  explicit ScriptedOperation(bool completeAtOnce = false) : completeAtOnce_(completeAtOnce) {}

  // The lambda captures `this`, so the script must outlive the writer; each test declares the
  // script first, so it is destroyed last.
  KeyboardConfigurationWriter::Operation operation() {
    return [this](const ConfigurationIntent& intent, const KeyboardSummary& keyboard) {
      return perform(intent, keyboard);
    };
  }

  // Lets call `number` (from 1) end: with configuration(number), or with `error`.
  void complete(int number, std::optional<OrvaneError> error = std::nullopt) {
    {
      // The outcome is stored under the mutex before notifying, so a blocked perform sees it in
      // its wait predicate. A complete that comes before its call starts is kept and used as soon
      // as the call arrives.
      std::lock_guard lock(mutex_);
      outcomes_.emplace(number, std::move(error));
    }
    condition_.notify_all();
  }

  // Counts calls that have started, not finished; returns false if eventually gives up first.
  bool waitForCalls(std::size_t count) {
    return eventually([&] { return calls().size() >= count; });
  }
  // A number is recorded when its call was cancelled while waiting, or when its stop had been
  // requested by the time it ended.
  bool waitForStop(int number) {
    return eventually([&] {
      std::lock_guard lock(mutex_);
      return stopped_.contains(number);
    });
  }

  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // High-water mark of calls inside perform at once; 2 means two keyboards' writes overlapped.
  int mostRunningAtOnce() const {
    std::lock_guard lock(mutex_);
    return mostRunning_;
  }

  // Must be set before any call starts, because perform reads it without the lock. When true, the
  // wait ignores the stop token, so a stopped call ends only through complete.
  bool ignoreStop = false;

 private:
  KeyboardConfiguration perform(const ConfigurationIntent& intent,
                                const KeyboardSummary& keyboard) {
    const TaskContext& context = TaskContext::current();
    std::unique_lock lock(mutex_);
    calls_.push_back(Call{intent, keyboard, context.origin, context.traceContext});
    // Numbers are 1-based and assigned under the lock in arrival order: the first call is 1 and
    // returns configuration(1).
    const int number = static_cast<int>(calls_.size());
    mostRunning_ = std::max(mostRunning_, ++running_);
    if (!completeAtOnce_) {
      // Waits with no deadline until complete(number) is seen or the stop token fires. With an
      // empty stop_token, only complete can end the wait.
      const auto outcome =
          waitOn(condition_, lock, ignoreStop ? std::stop_token{} : context.stopToken,
                 Deadline::never(), [&] { return outcomes_.contains(number); });
      if (outcome == WaitOutcome::cancelled) {
        --running_;
        stopped_.insert(number);
        throw CancellationError{};
      }
    }
    --running_;
    // A call that was completed after its stop was requested still returns its result, but it is
    // marked stopped. The re-enumeration test relies on this.
    if (context.stopToken.stop_requested()) stopped_.insert(number);
    // A stored nullopt means success. A stored error is thrown as a copy, so every caller of that
    // item sees the same error.
    if (auto entry = outcomes_.find(number); entry != outcomes_.end() && entry->second) {
      throw *entry->second;
    }
    return configuration(number);
  }

  const bool completeAtOnce_;
  mutable std::mutex mutex_;
  std::condition_variable_any condition_;
  std::vector<Call> calls_;
  std::map<int, std::optional<OrvaneError>> outcomes_;
  std::set<int> stopped_;
  int running_ = 0;
  int mostRunning_ = 0;
};

// The caller's thread fills in at most one of the three fields.
struct Outcome {
  std::optional<KeyboardConfiguration> value;
  std::optional<OrvaneError> error;
  bool cancelled = false;
};

// For a running write with one caller and three callers pending this gives 4; a keyboard without a
// lane gives 0.
std::size_t waitersOf(const KeyboardConfigurationWriter& writer, KeyboardID id) {
  auto lane = writer.lane(id);
  return lane ? lane->activeWaiters + lane->pendingWaiters : 0;
}

// One caller of apply on a thread of its own. The constructor returns once
// the caller's change is queued, so callers started one after another arrive
// in that order.
class Caller {
 public:
  Caller(KeyboardConfigurationWriter& writer, ConfigurationIntent intent, KeyboardSummary summary,
         std::stop_token stop = {}, std::optional<TaskContext> context = std::nullopt) {
    // Measured before the thread starts, so the wait below ends once this caller's apply has
    // registered. It therefore requires that callers of one keyboard are started one at a time
    // from the test thread.
    const std::size_t before = waitersOf(writer, summary.id);
    // The jthread's own stop token is not passed to apply, so destroying a Caller only joins the
    // thread. thread_ is declared after outcome_ and is destroyed first, so the join finishes
    // before outcome_ goes away.
    thread_ = std::jthread([&writer, intent, summary, stop, context, this] {
      // Installs the given context for this thread while apply runs, which is how the operation
      // sees the caller's origin and trace.
      std::optional<TaskContext::Scope> scope;
      if (context) scope.emplace(*context);
      // Every caller of an item catches the one exception object the writer
      // hands on. A reference kept past the handler lets the last of them go
      // through exception_ptr, whose counting inside libstdc++ the
      // ThreadSanitizer suppressions account for.
      std::exception_ptr kept;
      try {
        outcome_.value = writer.apply(intent, summary, stop);
      } catch (const OrvaneError& error) {
        outcome_.error = error;
        kept = std::current_exception();
      } catch (const CancellationError&) {
        outcome_.cancelled = true;
      }
    });
    EXPECT_TRUE(eventually([&] { return waitersOf(writer, summary.id) == before + 1; }));
  }

  // Joins first, so the outcome is final; later calls return the same stored value.
  Outcome outcome() {
    if (thread_.joinable()) thread_.join();
    return outcome_;
  }

 private:
  Outcome outcome_;
  std::jthread thread_;
};

// The call number identifies which operation call served this caller, since the script returns
// configuration(n) from call n.
void expectValue(Caller& caller, int callNumber) {
  auto outcome = caller.outcome();
  EXPECT_EQ(outcome.value, configuration(callNumber));
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(outcome.cancelled);
}

void expectError(Caller& caller, const OrvaneError& expected) {
  auto outcome = caller.outcome();
  EXPECT_EQ(outcome.error, expected);
  EXPECT_FALSE(outcome.value);
}

}  // namespace

TEST(KeyboardConfigurationWriter, OneChangeOnAnIdleKeyboardRunsOnceUnderTheCallersContext) {
  ScriptedOperation script;
  KeyboardConfigurationWriter writer(script.operation());
  const auto summary = keyboard(1);
  const TraceContext trace = TraceContext::make(std::nullopt, DiagnosticOrigin::automation);

  Caller caller(writer, brightness(0, 3), summary, {},
                TaskContext{{}, trace, DiagnosticOrigin::automation});
  ASSERT_TRUE(script.waitForCalls(1));
  script.complete(1);
  expectValue(caller, 1);

  auto calls = script.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].intent, brightness(0, 3));
  EXPECT_EQ(calls[0].keyboard, summary);
  EXPECT_EQ(calls[0].origin, DiagnosticOrigin::automation);
  EXPECT_EQ(calls[0].trace, trace);
  // Once the only write ends with nothing pending, the lane is removed.
  EXPECT_EQ(writer.lane(summary.id), std::nullopt);
}

TEST(KeyboardConfigurationWriter, ChangesArrivingWhileOneRunsMergeIntoOnePendingWrite) {
  ScriptedOperation script;
  KeyboardConfigurationWriter writer(script.operation());
  const auto summary = keyboard(1);
  const auto renamed = keyboard(1, {10}, kProductID, "Renamed");
  const auto b = brightness(0, 2).merging(ConfigurationIntent::withActiveProfile(1));
  const auto c = ConfigurationIntent::withActiveProfile(2);
  const auto d = speed(0, 4);

  // Call 1 blocks, so B, C and D all join a single pending item instead of each starting a write.
  Caller callerA(writer, brightness(0, 1), summary);
  ASSERT_TRUE(script.waitForCalls(1));
  Caller callerB(writer, b, summary);
  Caller callerC(writer, c, summary);
  Caller callerD(writer, d, renamed);

  const auto merged = b.merging(c).merging(d);
  EXPECT_EQ(merged.activeProfile, 2);  // the later profile switch wins
  // The expected snapshot is a running write with its one caller, the merge of B, C and D carried
  // with D's summary, and three callers waiting on it.
  EXPECT_EQ(writer.lane(summary.id),
            (KeyboardConfigurationWriter::LaneSnapshot{true, 1, merged, renamed, 3}));

  script.complete(1);
  expectValue(callerA, 1);
  // Call 2 starts only after call 1 completes, which shows one write at a time for a keyboard.
  ASSERT_TRUE(script.waitForCalls(2));
  script.complete(2);
  expectValue(callerB, 2);
  expectValue(callerC, 2);
  expectValue(callerD, 2);

  auto calls = script.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].intent, merged);
  EXPECT_EQ(calls[1].keyboard, renamed);  // the latest summary is used
  EXPECT_EQ(writer.lane(summary.id), std::nullopt);
}

TEST(KeyboardConfigurationWriter, DifferentKeyboardsAreWrittenInParallel) {
  ScriptedOperation script;
  KeyboardConfigurationWriter writer(script.operation());
  Caller first(writer, brightness(0, 1), keyboard(1));
  Caller second(writer, brightness(0, 1), keyboard(2));
  // Both calls have started while neither has been completed, so the two lanes ran side by side.
  ASSERT_TRUE(script.waitForCalls(2));  // neither has been completed
  EXPECT_EQ(script.mostRunningAtOnce(), 2);
  // The calls are completed in reverse order, so neither lane waits on the other.
  script.complete(2);
  script.complete(1);
  first.outcome();
  second.outcome();
}

TEST(KeyboardConfigurationWriter, AFailureReachesEveryCallerOfItsItemAndTheLaneGoesOn) {
  ScriptedOperation script;
  KeyboardConfigurationWriter writer(script.operation());
  const auto summary = keyboard(1);
  Caller a(writer, brightness(0, 1), summary);
  ASSERT_TRUE(script.waitForCalls(1));
  Caller b(writer, brightness(0, 2), summary);
  Caller c(writer, speed(0, 2), summary);
  script.complete(1);
  ASSERT_TRUE(script.waitForCalls(2));
  // D arrives after call 2 has taken B and C, so it forms a new item and runs as call 3.
  Caller d(writer, speed(1, 3), summary);

  const auto failure = OrvaneError::writeNotApplied("读回的配置与写入不一致");
  script.complete(2, failure);
  expectValue(a, 1);
  expectError(b, failure);
  expectError(c, failure);
  // The failure of call 2 does not stop the lane: call 3 still runs for D.
  ASSERT_TRUE(script.waitForCalls(3));
  script.complete(3);
  expectValue(d, 3);
}

TEST(KeyboardConfigurationWriter, AKeyboardThatLeavesFailsItsCallersAtOnceAndDropsItsResult) {
  ScriptedOperation script;
  KeyboardConfigurationWriter writer(script.operation());
  const auto summary = keyboard(1);
  // The list makes keyboard 1 admitted; dropping it from the next list counts as its departure.
  writer.updateConnected({summary, keyboard(2)});
  Caller running(writer, brightness(0, 1), summary);
  ASSERT_TRUE(script.waitForCalls(1));
  Caller pending(writer, brightness(0, 2), summary);

  writer.updateConnected({keyboard(2)});
  // Call 1 is never completed, yet both callers fail right away instead of waiting for it.
  expectError(running, OrvaneError::disconnected());
  expectError(pending, OrvaneError::disconnected());
  // The running write is stopped; the pending one never starts.
  EXPECT_TRUE(script.waitForStop(1));
  // The lane disappears only after the stopped call 1 has ended.
  EXPECT_TRUE(eventually([&] { return !writer.lane(summary.id); }));
  EXPECT_EQ(script.calls().size(), 1u);
  // And the keyboard is refused from now on.
  EXPECT_THROW(writer.apply(brightness(0, 3), summary, {}), OrvaneError);
}

TEST(KeyboardConfigurationWriter, AReEnumeratedKeyboardCountsAsDepartedAndItsNewSummaryIsServed) {
  ScriptedOperation script;
  script.ignoreStop = true;  // the stopped write ends only when the test says so
  KeyboardConfigurationWriter writer(script.operation());
  // Same location, so same id, but a different vendor interface; listing `after` in place of
  // `before` counts as the old keyboard leaving.
  const auto before = keyboard(1, {10});
  const auto after = keyboard(1, {11});
  writer.updateConnected({before});
  Caller stale(writer, brightness(0, 1), before);
  ASSERT_TRUE(script.waitForCalls(1));

  writer.updateConnected({after});
  expectError(stale, OrvaneError::disconnected());
  // The lane survives while the stopped call 1 still runs, but it has no callers and nothing
  // pending.
  EXPECT_EQ(writer.lane(before.id),
            (KeyboardConfigurationWriter::LaneSnapshot{true, 0, std::nullopt, std::nullopt, 0}));

  try {
    writer.apply(brightness(0, 2), before, {});
    ADD_FAILURE() << "the old summary was accepted";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::disconnected());
  }

  // The new summary is queued behind the stopped write and runs once it ends.
  Caller fresh(writer, brightness(0, 3), after);
  // The fresh caller is queued, yet no second call starts while call 1 still runs.
  EXPECT_EQ(script.calls().size(), 1u);
  script.complete(1);  // reaches nobody
  ASSERT_TRUE(script.waitForCalls(2));
  EXPECT_EQ(script.calls()[1].keyboard, after);
  script.complete(2);
  expectValue(fresh, 2);
}

// Before any list, every summary is accepted, even an unknown product id. After a list, a summary
// must equal a listed one exactly: a different set of vendor interfaces, no vendor interface at
// all, or an unlisted keyboard are refused, and so is a listed unknown model.
TEST(KeyboardConfigurationWriter, AcceptsOnlyKeyboardsOfTheLastConnectedList) {
  const auto target = keyboard(1, {10, 12});
  struct Case {
    std::string name;
    std::optional<std::vector<KeyboardSummary>> list;
    KeyboardSummary summary;
    bool accepted;
  };
  const std::vector<Case> cases{
      {"before any list, a known keyboard", std::nullopt, target, true},
      {"before any list, an unknown model", std::nullopt, keyboard(1, {10}, 0x7777), true},
      {"named by the list", std::vector{keyboard(2), target}, target, true},
      {"an empty list", std::vector<KeyboardSummary>{}, target, false},
      {"a list without it", std::vector{keyboard(2)}, target, false},
      {"an unknown model that is listed", std::vector{keyboard(1, {10}, 0x7777)},
       keyboard(1, {10}, 0x7777), false},
      {"listed without its vendor interface", std::vector{keyboard(1, {})}, keyboard(1, {}), false},
      {"listed with other vendor interfaces", std::vector{keyboard(1, {10})}, target, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // completeAtOnce makes apply return on this thread. A new writer for each case keeps a list
    // from leaking into the next case.
    ScriptedOperation script(/*completeAtOnce=*/true);
    KeyboardConfigurationWriter writer(script.operation());
    if (c.list) writer.updateConnected(*c.list);
    if (c.accepted) {
      EXPECT_EQ(writer.apply(brightness(0, 1), c.summary, {}), configuration(1));
      EXPECT_EQ(script.calls().size(), 1u);
    } else {
      try {
        writer.apply(brightness(0, 1), c.summary, {});
        ADD_FAILURE() << "accepted";
      } catch (const OrvaneError& error) {
        EXPECT_EQ(error, OrvaneError::disconnected());
      }
      EXPECT_TRUE(script.calls().empty());
      EXPECT_EQ(writer.lane(c.summary.id), std::nullopt);
    }
  }
}

TEST(KeyboardConfigurationWriter, AnEmptyListRefusesEveryChangeUntilAListNamesTheKeyboardAgain) {
  ScriptedOperation script(/*completeAtOnce=*/true);
  KeyboardConfigurationWriter writer(script.operation());
  const auto summary = keyboard(1);
  // An empty list is not the same as no list: it refuses every keyboard.
  writer.updateConnected({});
  EXPECT_THROW(writer.apply(brightness(0, 1), summary, {}), OrvaneError);
  writer.updateConnected({summary});
  EXPECT_EQ(writer.apply(brightness(0, 1), summary, {}), configuration(1));
}

TEST(KeyboardConfigurationWriter, ACallerStoppedBeforeQueueingQueuesNothing) {
  ScriptedOperation script(/*completeAtOnce=*/true);
  KeyboardConfigurationWriter writer(script.operation());
  std::stop_source stop;
  // With the stop already requested, apply throws before it creates a lane or calls the operation.
  stop.request_stop();
  EXPECT_THROW(writer.apply(brightness(0, 1), keyboard(1), stop.get_token()), CancellationError);
  EXPECT_TRUE(script.calls().empty());
  EXPECT_EQ(writer.lane(keyboard(1).id), std::nullopt);
}

TEST(KeyboardConfigurationWriter, ACallerStoppedAfterQueueingStillGetsTheResultOfItsWrite) {
  ScriptedOperation script;
  KeyboardConfigurationWriter writer(script.operation());
  std::stop_source stop;
  Caller caller(writer, brightness(0, 1), keyboard(1), stop.get_token());
  ASSERT_TRUE(script.waitForCalls(1));
  // The stop comes after the change is queued, so it no longer cancels the caller.
  stop.request_stop();
  script.complete(1);
  // The write was not stopped on the caller's behalf (a stopped one would
  // fail), and the caller stayed for its result.
  expectValue(caller, 1);
}

TEST(KeyboardConfigurationWriter, DestroyingTheWriterCancelsItsCallersAndStopsItsWrites) {
  ScriptedOperation script;
  auto writer = std::make_unique<KeyboardConfigurationWriter>(script.operation());
  Caller running(*writer, brightness(0, 1), keyboard(1));
  ASSERT_TRUE(script.waitForCalls(1));
  Caller pending(*writer, brightness(0, 2), keyboard(1));
  // Destroys the writer while call 1 is blocked and a second caller is pending. Both callers are
  // cancelled, and the stop reaches call 1's token.
  writer.reset();
  EXPECT_TRUE(running.outcome().cancelled);
  EXPECT_TRUE(pending.outcome().cancelled);
  EXPECT_TRUE(script.waitForStop(1));
  EXPECT_EQ(script.calls().size(), 1u);
}

TEST(KeyboardConfigurationWriter, WritesThroughTheConfiguratorOverAnExclusiveChannel) {
  auto keyboards = std::make_shared<orvane::testing::FakeKeyboardChannelProvider>();
  const auto summary = keyboard(1);
  auto device = keyboards->add(summary.id);
  auto gate = std::make_shared<ExclusiveChannelProvider::Gate>();
  // The exclusive provider wraps the channel provider with a gate and a process-local lock, so the
  // writer's operation runs the full open, write and close path.
  auto channels = std::make_shared<ExclusiveChannelProvider>(
      keyboards, gate, std::make_shared<ProcessLocalDeviceLock>(), Diagnostics::disabled());
  // The configurator itself is the writer's operation.
  KeyboardConfigurationWriter writer(KeyboardConfigurator(channels, Diagnostics::disabled()));
  writer.updateConnected({summary});

  const auto result =
      writer.apply(brightness(1, 4).merging(ConfigurationIntent::withActiveProfile(1)), summary);
  EXPECT_EQ(result.activeProfile, 1);
  ASSERT_TRUE(result.profile(1));
  EXPECT_EQ(result.profile(1)->settings().brightness, 4);
  EXPECT_EQ(device->profileBlock(1).settings().brightness, 4);
  // The channel was closed and the gate given back before the result came.
  EXPECT_TRUE(device->isClosed());
  // The gate is keyed by keyboard id and vendor usage page.
  EXPECT_FALSE(gate->isHeld({summary.id, kVendorUsage.page}));

  // A change the model cannot take fails its caller unchanged.
  const auto noSuchProfile = brightness(7, 1);
  try {
    writer.apply(noSuchProfile, summary);
    ADD_FAILURE() << "profile 7 was accepted";
  } catch (const OrvaneError& error) {
    EXPECT_TRUE(error.is<OrvaneError::UnsupportedSetting>());
  }
}

}  // namespace orvane::keyboard_configuration_writer_tests
