/*
 * Tests the two in-memory automation stores. The preferences store reports every entry as enabled
 * until it is switched off, and each instance keeps its own settings. The activity store's record
 * call adds to a per-entry count, keeps that entry's latest call, and returns the same value that
 * load gives afterwards. Records made from several threads at once must all be counted.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "OrvaneSimulation/InMemoryAutomationActivity.hpp"
#include "OrvaneSimulation/InMemoryAutomationPreferences.hpp"

namespace orvane {
namespace {

// Gives every call the same route and the same timestamp, so two calls differ only by entry,
// operation and outcome, and equality on lastCall stays exact.
AutomationCall call(AutomationEntry entry, std::string operation, bool succeeded) {
  AutomationCall value;
  value.entry = entry;
  value.operation = std::move(operation);
  value.succeeded = succeeded;
  value.route = AutomationRoute::direct;
  value.date = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  return value;
}

TEST(InMemoryAutomationPreferences, EnabledUntilSwitchedOff) {
  InMemoryAutomationPreferences preferences;
  EXPECT_TRUE(preferences.isEnabled(AutomationEntry::commandLine));
  EXPECT_TRUE(preferences.isEnabled(AutomationEntry::mcp));
  preferences.setEnabled(AutomationEntry::mcp, false);
  EXPECT_FALSE(preferences.isEnabled(AutomationEntry::mcp));
  EXPECT_TRUE(preferences.isEnabled(AutomationEntry::commandLine));
  preferences.setEnabled(AutomationEntry::mcp, true);
  EXPECT_TRUE(preferences.isEnabled(AutomationEntry::mcp));
  InMemoryAutomationPreferences other;
  // Switching commandLine off on one instance must leave an instance made separately untouched,
  // which shows the setting belongs to each instance and is not shared.
  preferences.setEnabled(AutomationEntry::commandLine, false);
  EXPECT_TRUE(other.isEnabled(AutomationEntry::commandLine));
}

TEST(InMemoryAutomationActivity, RecordsCountsAndLastCalls) {
  InMemoryAutomationActivity store;
  EXPECT_EQ(store.load(), AutomationActivity{});
  const auto a = call(AutomationEntry::commandLine, "status", true);
  const auto b = call(AutomationEntry::commandLine, "update", false);
  const auto c = call(AutomationEntry::mcp, "battery", true);
  const auto d = call(AutomationEntry::commandLine, "presets", false);
  store.record(a);
  store.record(b);
  store.record(c);
  // Four calls are recorded. commandLine counts a, b and d (3) and keeps d as its last call, and
  // mcp holds only c. The value record returns must equal what load reports afterwards.
  const auto returned = store.record(d);
  EXPECT_EQ(returned, store.load());
  EXPECT_EQ(returned.commandLine.count, 3);
  EXPECT_EQ(returned.commandLine.lastCall, d);
  EXPECT_EQ(returned.mcp.count, 1);
  EXPECT_EQ(returned.mcp.lastCall, c);
  EXPECT_EQ(InMemoryAutomationActivity().load(), AutomationActivity{});
}

TEST(InMemoryAutomationActivity, ConcurrentRecordsLoseNothing) {
  InMemoryAutomationActivity store;
  {
    // The jthreads join when this block ends, so the count below is read only after all the
    // records are done.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 250; ++i) store.record(call(AutomationEntry::mcp, "status", true));
      });
    }
  }
  // 4 threads × 250 records = 1000. A lost update under contention would leave the count lower.
  EXPECT_EQ(store.load().mcp.count, 1000);
}

}  // namespace
}  // namespace orvane
