/*
 * Tests KeyTestFeature's State (layout choice, key labels, key counts, equality) and its reducer
 * through TestStore, which compares each sent or received action's state change with a given
 * closure. FakeKeys stands in for the key-test client. The tests yield key events into the streams
 * it records, finish or fail those streams, and wait on its tally for opens, ends and
 * suppressions, since these run on other threads. KeyTestFeatureTest installs the fake in fresh
 * Dependencies and provides the appear, capture and leave sequences. KeyTestDiagnosticsTest adds a
 * recorder with scripted clock readings to check latency events.
 */
#include "OrvaneFeatures/KeyTest/KeyTestFeature.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KeyTest/KeyTestFakes.hpp"
#include "KeyTest/KeyTestFeatureTestStore.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Dependencies/KeyboardClient.hpp"
#include "OrvanePresentation/UserFacingError.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane::testing::keytest {
namespace {

using KTF = KeyTestFeature;
using S = KTF::State;

// Three distinct keyboard-page usages that the preview layout labels "A", "S" and "D".
constexpr HIDUsage kA = HIDUsage::keyboard(0x04);
constexpr HIDUsage kS = HIDUsage::keyboard(0x16);
constexpr HIDUsage kD = HIDUsage::keyboard(0x07);

// A model with a known layout, so a State built from it gets one.
const KeyboardSummary& tarok75() { return KeyboardClient::previewKeyboard(); }

// Wraps a bare KeyEvent as the feature's action, for tests that send events straight to the
// reducer without a stream.
KTF::KeyEvent event(HIDUsage usage, bool isDown, std::uint64_t timestamp) {
  return {KeyEvent{usage, isDown, timestamp}};
}

// The change that the first event of a fresh count, A going down, makes.
TestStore<KTF>::Change firstPressOfA(std::uint64_t timestamp) {
  // The first event of a fresh count: count 1, A held and tested, at most one key held, and one
  // log entry with no gap because there is no earlier timestamp.
  return [timestamp](S& state) {
    state.eventCount = 1;
    state.pressed = {kA};
    state.tested = {kA};
    state.maxSimultaneous = 1;
    state.log = {{1, kA, "A", true, std::nullopt}};
    state.lastTimestamp = timestamp;
  };
}

class KeyTestFeatureTest : public ::testing::Test {
 protected:
  // Each test installs its own FakeKeys as the client. The client's closures hold the shared_ptr,
  // so the fake outlives the test body while any copy exists.
  KeyTestFeatureTest() { dependencies->keyTestClient = FakeKeys::client(keys); }

  // A new feature over the shared dependencies; subclasses change those dependencies in their
  // constructor, before any test calls this.
  KTF feature() const { return KTF(dependencies); }

  // The view's Task: the section is on screen, its access is read.
  static void appear(TestStore<KTF>& store) {
    // The Task only marks the section as on screen; the access check comes back later as
    // AccessChecked.
    store.send(KTF::Task{}, [](S& state) { state.isOnScreen = true; });
  }

  // From the view's Task to a running capture and suppression.
  void startCapture(TestStore<KTF>& store) {
    // Access is granted before the Task, so the check reports granted and the feature goes on to
    // StartCapture by itself.
    keys->access = InputMonitoringStatus::granted;
    appear(store);
    store.receive<KTF::AccessChecked>(
        [](S& state) { state.access = InputMonitoringStatus::granted; });
    store.receive<KTF::StartCapture>([](S& state) { state.isCapturing = true; });
  }

  // Ends the capture as the view's leaving does, and waits until the stream
  // and the suppression have ended.
  void leave(TestStore<KTF>& store, int captures = 1) {
    // Leaving clears the held keys and stops capturing, but keeps the tested keys, counts and log.
    store.send(KTF::ViewDisappeared{}, [](S& state) {
      state.isOnScreen = false;
      state.isCapturing = false;
      state.pressed.clear();
    });
    // `captures` is the number of streams ended so far in the test, so a test that has run two
    // captures passes 2.
    EXPECT_TRUE(keys->tally.waitFor("end", captures));
  }

  FailOnIssues failOnIssues;
  std::shared_ptr<FakeKeys> keys = std::make_shared<FakeKeys>();
  std::shared_ptr<Dependencies> dependencies = std::make_shared<Dependencies>();
};

// Checks the layout choice and the label fallbacks.
TEST(KeyTestState, AKnownModelGetsItsLayoutOnceAndForAll) {
  S state(tarok75());
  ASSERT_TRUE(state.layout.has_value());
  EXPECT_EQ(state.layout->name(), "TAROK 75 (US)");
  EXPECT_TRUE(state.isConnected);
  EXPECT_EQ(state.access, InputMonitoringStatus::undetermined);
  EXPECT_TRUE(state.suppressAppShortcuts);
  // The total is the layout's number of usage keys.
  EXPECT_EQ(state.totalKeyCount(), static_cast<std::int64_t>(state.layout->usageKeys().size()));
  EXPECT_EQ(state.testedKeyCount(), 0);

  KeyboardSummary unknown = tarok75();
  unknown.id.productID = 0x7777;
  // A product ID with no layout: both counts stay 0 even with tested keys, and labels fall back to
  // text except for the space bar.
  S other(unknown);
  EXPECT_FALSE(other.layout.has_value());
  other.tested = {kA, kS};
  EXPECT_EQ(other.totalKeyCount(), 0);
  EXPECT_EQ(other.testedKeyCount(), 0);
  EXPECT_EQ(other.label(kA), "0x0007/0x04");
  EXPECT_EQ(other.label(HIDUsage::keyboard(0x2C)), "Space");
}

TEST(KeyTestState, LabelsComeFromTheLayoutThenTheSpaceBarThenTheUsage) {
  const S state(tarok75());
  EXPECT_EQ(state.label(kA), "A");
  // Consumer-page usages are labelled from the layout too.
  EXPECT_EQ(state.label(HIDUsage::consumer(0xEA)), "⟲");
  // The space bar's key has an empty label.
  EXPECT_EQ(state.label(HIDUsage::keyboard(0x2C)), "Space");
  // Outside the layout: the text form, with every digit of a wide usage.
  EXPECT_EQ(state.label(HIDUsage::keyboard(0x68)), "0x0007/0x68");
  // The page is printed as four hex digits and the usage with as many digits as it needs, here
  // three.
  EXPECT_EQ(state.label(HIDUsage::consumer(0x223)), "0x000C/0x223");
}

TEST(KeyTestState, KeysSharingAUsageCountTwiceAndSetsCompareWithoutOrder) {
  S state(tarok75());
  // Two caps share kA, one has an empty label, and "Fn" has no usage.
  state.layout = KeyboardLayout(
      "twins", {KeyCap{1, "Enter", kA, 0, 0, 45, 36}, KeyCap{2, "Enter", kA, 45, 0, 45, 36},
                KeyCap{3, "", HIDUsage::keyboard(0xE3), 90, 0, 45, 36},
                KeyCap{4, "Fn", std::nullopt, 135, 0, 45, 36}});
  // 3 = the two caps for kA plus the 0xE3 cap; the cap without a usage is not counted.
  EXPECT_EQ(state.totalKeyCount(), 3);
  state.tested = {kA};
  // Testing kA ticks both caps that share it.
  EXPECT_EQ(state.testedKeyCount(), 2);
  // An empty label that is not the space bar falls back to the text form.
  EXPECT_EQ(state.label(HIDUsage::keyboard(0xE3)), "0x0007/0xE3");

  S a(tarok75());
  S b(tarok75());
  a.pressed = {kA, kS, kD};
  b.pressed = {kD, kA, kS};
  // pressed compares as a set, so order does not matter; the log keeps its order, so the same
  // entries in another order differ.
  EXPECT_EQ(a, b);
  a.log = {{2, kA, "A", false, 1.0}, {1, kA, "A", true, std::nullopt}};
  b.log = {{1, kA, "A", true, std::nullopt}, {2, kA, "A", false, 1.0}};
  EXPECT_NE(a, b);
}

TEST_F(KeyTestFeatureTest, ACaptureCountsEveryKeyUntilTheViewLeaves) {
  TestStore store(S(tarok75()), feature());
  startCapture(store);
  // The capture opens its stream for the keyboard's ID.
  EXPECT_EQ(keys->keyboardOf(1), tarok75().id);
  // suppressAppShortcuts starts true, so a suppression runs alongside the capture.
  ASSERT_TRUE(keys->tally.waitFor("suppress"));

  auto stream = keys->stream(1);
  // The log gap is the timestamp difference divided by 1,000,000: 13,340,000 − 1,000,000 gives
  // 12.34.
  stream.yield(key(0x04, true, 1'000'000));
  store.receive<KTF::KeyEvent>(firstPressOfA(1'000'000));
  stream.yield(key(0x04, false, 13'340'000));
  store.receive<KTF::KeyEvent>([](S& state) {
    state.eventCount = 2;
    state.pressed.clear();
    // New entries go to the front, so the log is newest first.
    state.log.insert(state.log.begin(), {2, kA, "A", false, 12.34});
    state.lastTimestamp = 13'340'000;
  });

  leave(store);
  // The suppression ends when the capture does.
  ASSERT_TRUE(keys->tally.waitFor("unsuppress"));
  store.finish();
}

TEST_F(KeyTestFeatureTest, ACancelledCaptureSendsNothing) {
  TestStore store(S(tarok75()), feature());
  startCapture(store);
  auto stream = keys->stream(1);
  // Whether the capture has already handed this event on or not, leaving
  // the screen drops it.
  stream.yield(key(0x04, true, 1'000));
  leave(store);
  // After leaving, the feature has let the stream go, so the producer sees it terminated.
  EXPECT_EQ(stream.yield(key(0x16, true, 2'000)), YieldResult::terminated);
  store.finish();
  // The event yielded just before leaving never reached the state.
  EXPECT_EQ(store.state().eventCount, 0);
}

TEST_F(KeyTestFeatureTest, KeyUpsAndRepeatedKeyDownsAreCountedButChangeNoSet) {
  TestStore store(S(tarok75()), feature());
  // A key-up of a key never pressed is still counted and logged, but it changes no set and records
  // no gap.
  store.send(event(kS, false, 1'000'000), [](S& state) {
    state.eventCount = 1;
    state.log = {{1, kS, "S", false, std::nullopt}};
    state.lastTimestamp = 1'000'000;
  });
  store.send(event(kA, true, 3'000'000), [](S& state) {
    state.eventCount = 2;
    state.pressed = {kA};
    state.tested = {kA};
    state.maxSimultaneous = 1;
    state.log.insert(state.log.begin(), {2, kA, "A", true, 2.0});
    state.lastTimestamp = 3'000'000;
  });
  // A repeated key-down adds a count and a 0.5 gap but changes neither set nor the maximum held.
  store.send(event(kA, true, 3'500'000), [](S& state) {
    state.eventCount = 3;
    state.log.insert(state.log.begin(), {3, kA, "A", true, 0.5});
    state.lastTimestamp = 3'500'000;
  });
  // The same timestamp gives a 0.0 gap and leaves lastTimestamp as it was.
  store.send(event(kS, false, 3'500'000), [](S& state) {
    state.eventCount = 4;
    state.log.insert(state.log.begin(), {4, kS, "S", false, 0.0});
  });
  store.finish();
}

TEST_F(KeyTestFeatureTest, TheMostKeysHeldAtOnceOutlastTheirRelease) {
  TestStore store(S(tarok75()), feature());
  std::int64_t count = 0;
  // Sends one event a second apart and rebuilds the expected change. `held` is the number of keys
  // down after the event.
  const auto press = [&](HIDUsage usage, bool isDown, std::size_t held, const char* label) {
    ++count;
    store.send(event(usage, isDown, static_cast<std::uint64_t>(count) * 1'000'000), [&](S& state) {
      state.eventCount = count;
      if (isDown) {
        state.pressed.insert(usage);
        state.tested.insert(usage);
      } else {
        state.pressed.erase(usage);
      }
      // For events 1–3 the maximum equals the keys held (1, 2, 3); from event 4 on it stays 3
      // while the held count drops.
      state.maxSimultaneous = 3 < count ? 3 : static_cast<std::int64_t>(held);
      state.log.insert(state.log.begin(), {count, usage, label, isDown,
                                           count == 1 ? std::nullopt : std::optional<double>(1.0)});
      state.lastTimestamp = static_cast<std::uint64_t>(count) * 1'000'000;
    });
  };
  press(kA, true, 1, "A");
  press(kS, true, 2, "S");
  press(kD, true, 3, "D");
  press(kA, false, 2, "A");
  press(kS, false, 1, "S");
  press(kD, false, 0, "D");
  EXPECT_EQ(store.state().maxSimultaneous, 3);
  EXPECT_TRUE(store.state().pressed.empty());
  EXPECT_EQ(store.state().tested.size(), 3u);
  store.finish();
}

TEST_F(KeyTestFeatureTest, TheLogKeepsTheLatestFortyEventsNewestFirst) {
  TestStore store(S(tarok75()), feature());
  // Events 1 to 41 alternate A down and up; odd ids are presses.
  for (std::int64_t id = 1; id <= 41; ++id) {
    const bool down = id % 2 == 1;
    const auto timestamp = static_cast<std::uint64_t>(id) * 1'000'000;
    store.send(event(kA, down, timestamp), [&](S& state) {
      state.eventCount = id;
      if (down) {
        state.pressed = {kA};
        state.tested = {kA};
        state.maxSimultaneous = 1;
      } else {
        state.pressed.clear();
      }
      state.log.insert(state.log.begin(),
                       {id, kA, "A", down, id == 1 ? std::nullopt : std::optional<double>(1.0)});
      // Mirrors the cap: once the log passes 40 entries, the oldest, at the back, is dropped.
      if (state.log.size() > 40) state.log.pop_back();
      state.lastTimestamp = timestamp;
    });
  }
  const auto& log = store.state().log;
  // logLimit is 40.
  ASSERT_EQ(log.size(), S::logLimit);
  EXPECT_EQ(log.front().id, 41);
  // Entry 1 was the one dropped.
  EXPECT_EQ(log.back().id, 2);
  EXPECT_EQ(store.state().eventCount, 41);
  store.finish();
}

TEST_F(KeyTestFeatureTest, ABackwardsTimestampGivesTheWrappedGapNeverANegativeOne) {
  TestStore store(S(tarok75()), feature());
  store.send(event(kA, true, 5'000'000), firstPressOfA(5'000'000));
  // From 5,000,000 back to 4,000,000 the unsigned 64-bit difference wraps to 2^64 − 1,000,000,
  // which is max − 999,999, before the division by 1,000,000.
  const double wrapped =
      static_cast<double>(std::numeric_limits<std::uint64_t>::max() - 999'999) / 1'000'000.0;
  store.send(event(kA, false, 4'000'000), [&](S& state) {
    state.eventCount = 2;
    state.pressed.clear();
    state.log.insert(state.log.begin(), {2, kA, "A", false, wrapped});
    state.lastTimestamp = 4'000'000;
  });
  // A huge positive gap, about 1.8e13, rather than −1.
  EXPECT_GT(*store.state().log.front().deltaMs, 1e13);
  store.finish();
}

TEST_F(KeyTestFeatureTest, AResetDuringACaptureStartsTheCountOverAndKeepsCapturing) {
  TestStore store(S(tarok75()), feature());
  startCapture(store);
  auto stream = keys->stream(1);
  stream.yield(key(0x04, true, 7'000'000));
  store.receive<KTF::KeyEvent>(firstPressOfA(7'000'000));
  // The reset clears every count, set, log and the last timestamp, but leaves isCapturing and the
  // open stream alone.
  store.send(KTF::ResetTapped{}, [](S& state) {
    state.pressed.clear();
    state.tested.clear();
    state.maxSimultaneous = 0;
    state.eventCount = 0;
    state.log.clear();
    state.lastTimestamp.reset();
  });
  // The first event after the reset: number 1, no gap.
  stream.yield(key(0x04, false, 9'000'000));
  store.receive<KTF::KeyEvent>([](S& state) {
    state.eventCount = 1;
    state.log = {{1, kA, "A", false, std::nullopt}};
    state.lastTimestamp = 9'000'000;
  });
  leave(store);
  store.finish();
}

TEST_F(KeyTestFeatureTest, AReconnectionStartsANewCaptureThatTimesFromTheLastEvent) {
  TestStore store(S(tarok75()), feature());
  startCapture(store);
  auto first = keys->stream(1);
  first.yield(key(0x04, true, 1'000'000));
  store.receive<KTF::KeyEvent>(firstPressOfA(1'000'000));

  ASSERT_TRUE(keys->tally.waitFor("suppress"));
  // The keyboard goes: only the connection changes, the capture goes on.
  store.send(KTF::KeyboardUpdated{std::nullopt}, [](S& state) { state.isConnected = false; });
  // A stream failing with the disconnected error ends the capture, clears held keys and stores
  // that error's user-facing message.
  first.finish(std::make_exception_ptr(OrvaneError::disconnected()));
  const std::string lost = userFacingMessage(OrvaneError::disconnected());
  store.receive<KTF::CaptureEnded>([&](S& state) {
    state.isCapturing = false;
    state.pressed.clear();
    state.captureError = lost;
  });
  ASSERT_TRUE(keys->tally.waitFor("unsuppress"));

  // It comes back (under another summary): a new capture of the same keyboard.
  KeyboardSummary back = tarok75();
  back.product = "TAROK 75 Wireless";
  // A summary that reconnects the keyboard while on screen with access granted leads to
  // StartCapture, which clears the stored error.
  store.send(KTF::KeyboardUpdated{back}, [&](S& state) {
    state.isConnected = true;
    state.keyboard = back;
  });
  store.receive<KTF::StartCapture>([](S& state) {
    state.isCapturing = true;
    state.captureError.reset();
  });
  // The new stream is for the same keyboard ID as before.
  EXPECT_EQ(keys->keyboardOf(2), tarok75().id);
  ASSERT_TRUE(keys->tally.waitFor("suppress", 2));
  // The layout stays the one chosen at construction, despite the new product name.
  EXPECT_EQ(store.state().layout->name(), "TAROK 75 (US)");

  keys->stream(2).yield(key(0x16, true, 4'000'000));
  // Counting carries on across captures: event 2 adds S to the tested set, and its gap of 3.0 is
  // measured from the first capture's last event (4,000,000 − 1,000,000).
  store.receive<KTF::KeyEvent>([](S& state) {
    state.eventCount = 2;
    state.pressed = {kS};
    state.tested = {kA, kS};
    state.log.insert(state.log.begin(), {2, kS, "S", true, 3.0});
    state.lastTimestamp = 4'000'000;
  });
  // Two streams have ended in all.
  leave(store, 2);
  store.finish();
}

TEST_F(KeyTestFeatureTest, ASummaryWhileConnectedOrWithoutAccessStartsNothing) {
  TestStore store(S(tarok75()), feature());
  KeyboardSummary renamed = tarok75();
  renamed.product = "renamed";
  // A new summary while connected only replaces the keyboard.
  store.send(KTF::KeyboardUpdated{renamed}, [&](S& state) { state.keyboard = renamed; });
  store.send(KTF::KeyboardUpdated{std::nullopt}, [](S& state) { state.isConnected = false; });
  // Access is still undetermined: no capture on the return.
  store.send(KTF::KeyboardUpdated{tarok75()}, [&](S& state) {
    state.isConnected = true;
    state.keyboard = tarok75();
  });
  store.finish();
  // No stream was ever opened, because access was never granted.
  EXPECT_EQ(keys->tally.count("open"), 0);
}

TEST_F(KeyTestFeatureTest, StartCaptureNeedsTheSectionOnScreenTheKeyboardAndTheAccess) {
  struct Case {
    bool onScreen;
    bool connected;
    InputMonitoringStatus access;
  };
  // Each case lacks exactly one of the three conditions.
  for (const Case& given : {Case{false, true, InputMonitoringStatus::granted},
                            Case{true, false, InputMonitoringStatus::granted},
                            Case{true, true, InputMonitoringStatus::denied},
                            Case{true, true, InputMonitoringStatus::undetermined}}) {
    S state(tarok75());
    state.isOnScreen = given.onScreen;
    state.isConnected = given.connected;
    state.access = given.access;
    TestStore store(state, feature());
    // No expected change: the action is refused without touching the state.
    store.send(KTF::StartCapture{});
    store.finish();
  }
  // None of the four stores opened a stream or started a suppression.
  EXPECT_EQ(keys->tally.count("open"), 0);
  EXPECT_EQ(keys->tally.count("suppress"), 0);
}

// Another section is on screen: a keyboard that comes back (an unplugged
// one, or one restarted by a firmware install) is not captured, and the
// application's keys are not suppressed, until the key tester is shown again.
TEST_F(KeyTestFeatureTest, AReconnectionWhileAnotherSectionIsShownStartsNothing) {
  TestStore store(S(tarok75()), feature());
  startCapture(store);
  ASSERT_TRUE(keys->tally.waitFor("open"));
  ASSERT_TRUE(keys->tally.waitFor("suppress"));
  leave(store);
  ASSERT_TRUE(keys->tally.waitFor("unsuppress"));

  store.send(KTF::KeyboardUpdated{std::nullopt}, [](S& state) { state.isConnected = false; });
  store.send(KTF::KeyboardUpdated{tarok75()}, [](S& state) { state.isConnected = true; });
  // The reconnection still sends StartCapture, but off screen it changes nothing and opens
  // nothing, so both tallies stay at 1.
  store.receive<KTF::StartCapture>();
  store.finish();
  EXPECT_EQ(keys->tally.count("open"), 1);
  EXPECT_EQ(keys->tally.count("suppress"), 1);

  // Shown again, it captures as before.
  TestStore back(store.state(), feature());
  startCapture(back);
  ASSERT_TRUE(keys->tally.waitFor("open", 2));
  ASSERT_TRUE(keys->tally.waitFor("suppress", 2));
  leave(back, 2);
  back.finish();
}

// An answer about the access that arrives once the section has gone (the
// user asked, then went elsewhere) is noted but starts no capture.
TEST_F(KeyTestFeatureTest, AnAccessAnswerAfterLeavingStartsNothing) {
  // Access is denied when the view appears, and the request will be answered yes, but the view
  // leaves before the answer comes back.
  keys->access = InputMonitoringStatus::denied;
  TestStore store(S(tarok75()), feature());
  appear(store);
  store.receive<KTF::AccessChecked>([](S& state) { state.access = InputMonitoringStatus::denied; });
  keys->requestAnswer = true;
  keys->access = InputMonitoringStatus::granted;
  store.send(KTF::RequestAccessTapped{});
  store.send(KTF::ViewDisappeared{}, [](S& state) { state.isOnScreen = false; });
  // The answer marks access as requested, the recheck grants it, and the resulting StartCapture
  // does nothing off screen.
  store.receive<KTF::AccessResponse>([](S& state) { state.accessRequested = true; });
  store.receive<KTF::AccessChecked>(
      [](S& state) { state.access = InputMonitoringStatus::granted; });
  store.receive<KTF::StartCapture>();
  store.finish();
  EXPECT_EQ(keys->tally.count("open"), 0);
  EXPECT_EQ(keys->tally.count("suppress"), 0);
}

TEST_F(KeyTestFeatureTest, SwitchingSuppressionOffMidCaptureCancelsOnlyTheSuppression) {
  TestStore store(S(tarok75()), feature());
  startCapture(store);
  ASSERT_TRUE(keys->tally.waitFor("suppress"));
  // Turning the switch off cancels the running suppression task.
  store.send(BindingAction<S>::set(&S::suppressAppShortcuts, false),
             [](S& state) { state.suppressAppShortcuts = false; });
  ASSERT_TRUE(keys->tally.waitFor("unsuppress"));

  // The capture goes on.
  keys->stream(1).yield(key(0x04, true, 1'000));
  store.receive<KTF::KeyEvent>(firstPressOfA(1'000));
  // The capture's stream has not ended.
  EXPECT_EQ(keys->tally.count("end"), 0);

  // A restart with the switch off runs no suppression; switching it on
  // during the capture starts one.
  store.send(KTF::StartCapture{});
  ASSERT_TRUE(keys->tally.waitFor("end"));
  EXPECT_EQ(keys->keyboardOf(2), tarok75().id);
  store.send(BindingAction<S>::set(&S::suppressAppShortcuts, true),
             [](S& state) { state.suppressAppShortcuts = true; });
  // Switching on during the capture starts the second suppression.
  ASSERT_TRUE(keys->tally.waitFor("suppress", 2));

  leave(store, 2);
  ASSERT_TRUE(keys->tally.waitFor("unsuppress", 2));
  // Not capturing: the switch waits for the next capture.
  store.send(BindingAction<S>::set(&S::suppressAppShortcuts, false),
             [](S& state) { state.suppressAppShortcuts = false; });
  store.send(BindingAction<S>::set(&S::suppressAppShortcuts, true),
             [](S& state) { state.suppressAppShortcuts = true; });
  store.finish();
  EXPECT_EQ(keys->tally.count("suppress"), 2);
}

TEST_F(KeyTestFeatureTest, AStreamThatEndsStopsTheCaptureAndTheSuppression) {
  // Starts with an earlier error, to show that StartCapture clears it.
  S failed(tarok75());
  failed.captureError = "先前的错误";
  TestStore store(failed, feature());
  keys->access = InputMonitoringStatus::granted;
  appear(store);
  store.receive<KTF::AccessChecked>(
      [](S& state) { state.access = InputMonitoringStatus::granted; });
  store.receive<KTF::StartCapture>([](S& state) {
    state.isCapturing = true;
    state.captureError.reset();
  });
  ASSERT_TRUE(keys->tally.waitFor("suppress"));
  // A stream that finishes without an error ends the capture and leaves captureError empty.
  keys->stream(1).finish();
  store.receive<KTF::CaptureEnded>([](S& state) { state.isCapturing = false; });
  ASSERT_TRUE(keys->tally.waitFor("unsuppress"));

  // A failure keeps what was counted and shows its message.
  store.send(KTF::StartCapture{}, [](S& state) { state.isCapturing = true; });
  // A failure stores the error's message but keeps the counts and log.
  keys->stream(2).finish(std::make_exception_ptr(OrvaneError::deviceNotFound(tarok75().id)));
  const std::string missing = userFacingMessage(OrvaneError::deviceNotFound(tarok75().id));
  store.receive<KTF::CaptureEnded>([&](S& state) {
    state.isCapturing = false;
    state.captureError = missing;
  });
  store.finish();
}

TEST_F(KeyTestFeatureTest, DeniedAccessOffersTheRequestWhoseAnswerIsCheckedAgain) {
  keys->access = InputMonitoringStatus::denied;
  TestStore store(S(tarok75()), feature());
  appear(store);
  store.receive<KTF::AccessChecked>([](S& state) { state.access = InputMonitoringStatus::denied; });

  // Opening the settings only adds the "settings" tally; the state does not change.
  store.send(KTF::OpenSettingsTapped{});
  // Still missing: the state keeps that it was asked, for the prompt to
  // answer.
  keys->requestAnswer = false;
  store.send(KTF::RequestAccessTapped{});
  // The predicate checks the payload: this answer is a refusal.
  store.receive<KTF::AccessResponse>(
      [](const KTF::AccessResponse& response) { return !response.granted; },
      [](S& state) { state.accessRequested = true; });
  // The recheck still reads denied, so nothing changes.
  store.receive<KTF::AccessChecked>();
  // The request says no, but the fresh check finds the access granted.
  keys->access = InputMonitoringStatus::granted;
  // The request still answers no, but the check that follows reads granted, and that starts the
  // capture.
  store.send(KTF::RequestAccessTapped{});
  store.receive<KTF::AccessResponse>();
  store.receive<KTF::AccessChecked>(
      [](S& state) { state.access = InputMonitoringStatus::granted; });
  store.receive<KTF::StartCapture>([](S& state) { state.isCapturing = true; });
  EXPECT_EQ(keys->keyboardOf(1), tarok75().id);
  leave(store);
  store.finish();
  EXPECT_EQ(keys->tally.count("settings"), 1);
  // One tap on the settings and two requests, one per RequestAccessTapped.
  EXPECT_EQ(keys->tally.count("request"), 2);
}

// The two per-event diagnostics events of a stamped key event.
class KeyTestDiagnosticsTest : public KeyTestFeatureTest {
 protected:
  // One diagnostics event as passed to the recorder.
  struct Emitted {
    DiagnosticOperation operation;
    std::optional<TraceContext> context;
    DiagnosticOrigin origin;
    std::optional<DiagnosticOutcome> outcome;
    DiagnosticMetrics metrics;
  };

  KeyTestDiagnosticsTest() {
    // Arguments: a recording flag, a clock that returns the scripted readings in order (0 once
    // they run out), a null third argument, and a recorder that stores each event and adds the
    // "emitted" tally.
    dependencies->diagnostics = Diagnostics(
        [this] { return recording.load(); },
        [this] {
          std::lock_guard lock(mutex);
          const auto reading = readings.empty() ? 0 : readings.front();
          if (!readings.empty()) readings.erase(readings.begin());
          return reading;
        },
        nullptr,
        [this](DiagnosticOperation operation, const std::optional<TraceContext>& context,
               DiagnosticOrigin origin, std::optional<DiagnosticOutcome> outcome,
               const DiagnosticMetrics& metrics) {
          {
            std::lock_guard lock(mutex);
            emitted.push_back({operation, context, origin, outcome, metrics});
          }
          keys->tally.add("emitted");
        });
  }

  // Replaces the clock's remaining readings.
  void setReadings(std::vector<std::uint64_t> values) {
    std::lock_guard lock(mutex);
    readings = std::move(values);
  }

  // Returns the events recorded so far and empties the list.
  std::vector<Emitted> take() {
    std::lock_guard lock(mutex);
    return std::exchange(emitted, {});
  }

  // Delivers one event through the capture and receives it.
  void deliver(TestStore<KTF>& store, Traced<KeyEvent> element) {
    // Always stream 1, so this is only valid within the first capture. Every call here delivers an
    // S key-up.
    keys->stream(1).yield(element);
    store.receive<KTF::KeyEvent>([&](S& state) {
      state.eventCount += 1;
      state.log.insert(state.log.begin(),
                       {state.eventCount, kS, "S", false,
                        state.lastTimestamp ? std::optional<double>(0.0) : std::nullopt});
      state.lastTimestamp = element.value.timestamp;
    });
  }

  // Read by the diagnostics on each event, so a test can stop recording mid-capture.
  std::atomic<bool> recording{true};
  std::mutex mutex;
  std::vector<std::uint64_t> readings;
  std::vector<Emitted> emitted;
};

TEST_F(KeyTestDiagnosticsTest, AStampedEventReportsItsDispatchAndPipelineLatency) {
  const TraceContext capture = TraceContext::make(std::nullopt, DiagnosticOrigin::keytest);
  TestStore store(S(tarok75()), feature());
  startCapture(store);

  // With the stamp at 100, the dispatch reading 350 gives 250 and the pipeline reading 900 gives
  // 800.
  setReadings({350, 900});
  deliver(store, key(0x16, false, 1'000, DiagnosticStamp{100, capture}));
  // Waits for the pipeline event, emitted after the store handled the key.
  leave(store);
  store.finish();
  auto events = take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].operation, DiagnosticOperation::keyDispatch);
  EXPECT_EQ(events[0].metrics, DiagnosticMetrics{.durationNs = 250});
  EXPECT_EQ(events[1].operation, DiagnosticOperation::keyPipeline);
  EXPECT_EQ(events[1].metrics, DiagnosticMetrics{.durationNs = 800});
  for (const auto& emitted : events) {
    // Both events carry the stamp's trace context and the key-test origin, and have no outcome.
    EXPECT_EQ(emitted.context, capture);
    EXPECT_EQ(emitted.origin, DiagnosticOrigin::keytest);
    EXPECT_FALSE(emitted.outcome.has_value());
  }
}

TEST_F(KeyTestDiagnosticsTest, OnlyStampedEventsWhileRecordingAreReported) {
  TestStore store(S(tarok75()), feature());
  startCapture(store);
  // An unstamped event emits nothing and uses no clock reading.
  deliver(store, key(0x16, false, 1'000));  // no stamp

  // A clock that reads earlier than the stamp gives no negative latency.
  setReadings({50, 60});
  // Readings 50 and 60 are both below the stamp's 100, so each latency is reported as 0.
  deliver(store, key(0x16, false, 1'000, DiagnosticStamp{100, std::nullopt}));
  // The pipeline event follows the handling of the key.
  ASSERT_TRUE(keys->tally.waitFor("emitted", 2));

  // With recording off, the third stamped event emits nothing, which leaves two events in total.
  recording = false;
  setReadings({500, 600});
  deliver(store, key(0x16, false, 1'000, DiagnosticStamp{100, std::nullopt}));
  leave(store);
  store.finish();
  auto events = take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].metrics.durationNs, 0u);
  EXPECT_EQ(events[1].metrics.durationNs, 0u);
}

}  // namespace
}  // namespace orvane::testing::keytest
