/*
 * Tests for KeyStateTracker, which takes a source number, the full set of usages that source now
 * holds and a time stamp, and returns the KeyEvents that differ from what it last knew. A usage
 * counts as pressed while any source holds it. Within one update, releases come before presses,
 * each sorted by page and then usage. The last test feeds HIDInputDecoder output for the boot
 * keyboard descriptor into the tracker, as a transport's read loop would.
 */
#include <gtest/gtest.h>

#include "HIDTestDescriptors.hpp"
#include "OrvaneCore/HID/HIDInputDecoder.hpp"
#include "OrvaneCore/HID/KeyStateTracker.hpp"

namespace orvane::key_state_tracker_tests {

using namespace orvane::testing;

namespace {

using Keys = std::unordered_set<HIDUsage>;
using Events = std::vector<KeyEvent>;

// Keyboard and consumer usages mixed in one set let the ordering case show that page sorts before
// usage number.
constexpr HIDUsage kA = HIDUsage::keyboard(0x04);
constexpr HIDUsage kB = HIDUsage::keyboard(0x05);
constexpr HIDUsage kC = HIDUsage::keyboard(0x06);
constexpr HIDUsage kLeftShift = HIDUsage::keyboard(0xE1);
constexpr HIDUsage kVolumeUp = HIDUsage::consumer(0xE9);
constexpr HIDUsage kMute = HIDUsage::consumer(0xE2);

// KeyEvent's members in order: usage, pressed flag, time.
KeyEvent down(HIDUsage usage, std::uint64_t time) { return {usage, true, time}; }
KeyEvent up(HIDUsage usage, std::uint64_t time) { return {usage, false, time}; }

}  // namespace

// Each case gets a fresh tracker. Time goes up by one per step, so step n's expected events carry
// time n.
TEST(KeyStateTracker, Transitions) {
  struct Step {
    int source;
    Keys pressed;
    Events expected;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"press A then B, release both",
       {{1, {kA}, {down(kA, 1)}},
        {1, {kA, kB}, {down(kB, 2)}},
        {1, {}, {up(kA, 3), up(kB, 3)}},
        {1, {}, {}}}},
      {"the same report repeated gives nothing",
       {{1, {kA, kLeftShift}, {down(kA, 1), down(kLeftShift, 1)}}, {1, {kA, kLeftShift}, {}}}},
      {"ups before downs, each ascending by page then usage",
       {{1, {kVolumeUp, kC, kA}, {down(kA, 1), down(kC, 1), down(kVolumeUp, 1)}},
        {1,
         {kMute, kB, kLeftShift},
         {up(kA, 2), up(kC, 2), up(kVolumeUp, 2), down(kB, 2), down(kLeftShift, 2),
          down(kMute, 2)}}}},
      {"a key held by two sources goes down once and up with the last",
       {{1, {kA}, {down(kA, 1)}},
        {2, {kA, kVolumeUp}, {down(kVolumeUp, 2)}},
        {1, {}, {}},
        {2, {}, {up(kA, 4), up(kVolumeUp, 4)}}}},
      {"sources change independently",
       {{1, {kA}, {down(kA, 1)}},
        {2, {kVolumeUp}, {down(kVolumeUp, 2)}},
        {1, {kB}, {up(kA, 3), down(kB, 3)}},
        {2, {}, {up(kVolumeUp, 4)}}}},
  };
  for (const auto& c : cases) {
    KeyStateTracker tracker;
    std::uint64_t time = 0;
    for (const auto& step : c.steps) {
      // The pre-increment makes the first step's time 1; the same value names the step in a
      // failure message.
      EXPECT_EQ(tracker.update(step.source, step.pressed, ++time), step.expected)
          << c.name << ", step " << time;
    }
  }
}

// A source whose set is empty, from its first update or after a release, keeps an empty entry in
// `sources` rather than being erased.
TEST(KeyStateTracker, KeepsEmptySources) {
  KeyStateTracker tracker;
  tracker.update(3, {}, 1);
  tracker.update(1, {kA}, 2);
  tracker.update(1, {}, 3);
  EXPECT_EQ(tracker.sources, (std::map<int, Keys>{{1, {}}, {3, {}}}));
}

// The transport's loop: decode each report, track it under its report ID.
TEST(KeyStateTracker, FollowsDecodedBootReports) {
  const HIDInputDecoder decoder(flatten(kBootKeyboard));
  KeyStateTracker tracker;
  const auto feed = [&](const Bytes& report, std::uint64_t time) {
    const auto decoded = decoder.decode(report);
    // A report the decoder rejects gives no events and leaves the tracker unchanged.
    return decoded ? tracker.update(decoded->reportID, decoded->pressed, time) : Events{};
  };
  // Byte 0 is the modifier bitmap: 0x02 is bit 1, and with Usage Minimum 0xE0 that maps to 0xE1,
  // Left Shift. Byte 2 is the first key slot. A (0x04) sorts before Left Shift (0xE1).
  EXPECT_EQ(feed({0x02, 0, 0x04, 0, 0, 0, 0, 0}, 10), (Events{down(kA, 10), down(kLeftShift, 10)}));
  EXPECT_EQ(feed({0x02, 0, 0x04, 0x05, 0, 0, 0, 0}, 20), (Events{down(kB, 20)}));
  // Roll-over: the slots say nothing about the letters; they count as released.
  EXPECT_EQ(feed({0x02, 0, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, 30),
            (Events{up(kA, 30), up(kB, 30)}));
  EXPECT_EQ(feed({0x02, 0, 0x04}, 40), Events{});  // short report ignored
  // Left Shift is still held from the 30 report, because the short report changed nothing, so
  // clearing everything releases only it.
  EXPECT_EQ(feed({0, 0, 0, 0, 0, 0, 0, 0}, 50), (Events{up(kLeftShift, 50)}));
}

}  // namespace orvane::key_state_tracker_tests
