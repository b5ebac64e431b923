#pragma once

// What the tray panel's reducer tests share: the state as the feature keeps
// it, the reads a reset sends, a shown keyboard, the diagnostics events and
// the fixture with a test clock and fixed dates and identifiers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "DeviceInfo/DeviceInfoTestData.hpp"
#include "MenuBar/MenuBarFeatureTestStore.hpp"
#include "MenuBar/MenuBarFixtures.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/MenuBar/MenuBarFeature.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane::menubartest {

using F = MenuBarFeature;
using S = F::State;

inline const std::chrono::sys_seconds kNow{std::chrono::seconds{1'800'000'000}};

// The state as the feature keeps it: the label always computed.
inline S labelled(S state) {
  state.label = state.computeLabel();
  return state;
}

// The snapshot reset, as the reducer performs it.
inline void reset(S& s, std::uint64_t revision, std::uint64_t generation) {
  s.snapshot.revision = revision;
  s.snapshot.generation = generation;
  s.snapshot = Loadable<VendorSnapshot>::idle();
  s.snapshotID.reset();
  s.snapshot.pending.clear();
  s.errorMessage.reset();
  s.lastUpdated.reset();
}

// The read a reset sends for `keyboard`: loading, then `read` taken in and
// the tray showing `label`.
inline void expectFirstRead(TestStore<F>& store, const KeyboardSummary& keyboard,
                            const VendorSnapshot& read, const F::Label& label,
                            SourceLocation location = SourceLocation::current()) {
  store.receive<F::Refresh>(
      [](S& s) {
        s.snapshot = Loadable<VendorSnapshot>::loading();
        s.snapshot.generation += 1;
      },
      location);
  store.receive<F::SnapshotLoaded>(
      [&](S& s) {
        s.snapshot = Loadable<VendorSnapshot>::loaded(read);
        s.snapshotID = keyboard.id;
        s.lastUpdated = kNow;
        s.label = label;
      },
      location);
}

// `keyboards` connected, the first selected and loaded with `read`.
inline S shown(std::vector<KeyboardSummary> keyboards, VendorSnapshot read,
               std::uint64_t revision = 4) {
  S state;
  state.keyboards = std::move(keyboards);
  state.snapshot = Loadable<VendorSnapshot>::loaded(std::move(read));
  state.snapshotID = state.keyboards.front().id;
  state.snapshot.revision = revision;
  state.lastUpdated = kNow - std::chrono::seconds(60);
  return labelled(std::move(state));
}

using testing::deviceinfo::EventLog;

// (operation, outcome) of the result events recorded, each under the
// menu-bar origin.
inline std::vector<std::pair<DiagnosticOperation, DiagnosticOutcome>> resultEvents(EventLog& log) {
  std::vector<std::pair<DiagnosticOperation, DiagnosticOutcome>> found;
  for (const auto& event : log.events()) {
    if ((event.operation == DiagnosticOperation::resultApplied ||
         event.operation == DiagnosticOperation::resultIgnored) &&
        event.outcome) {
      found.emplace_back(event.operation, *event.outcome);
      EXPECT_EQ(event.context.origin, DiagnosticOrigin::menuBar);
    }
  }
  return found;
}

// The origins of the read spans begun.
inline std::vector<DiagnosticOrigin> refreshOrigins(EventLog& log) {
  std::vector<DiagnosticOrigin> found;
  for (const auto& event : log.events()) {
    if (event.operation == DiagnosticOperation::refresh && !event.outcome) {
      found.push_back(event.context.origin);
    }
  }
  return found;
}

class MenuBarFeatureTest : public ::testing::Test {
 protected:
  MenuBarFeatureTest() {
    dependencies.clock = clock;
    dependencies.now = [] { return kNow; };
    dependencies.uuid = UUIDGenerator::incrementing();
  }

  F feature() const { return F(std::make_shared<const Dependencies>(dependencies)); }
  TestStore<F>::Options options() const { return {.clock = clock}; }

  testing::FailOnIssues failOnIssues;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  Dependencies dependencies;
};

inline const KeyboardSummary kWireless = keyboard(kTarok75, 0x01100000);
inline const KeyboardSummary kWired = keyboard(kBoard8Rgb, 0x01200000);

}  // namespace orvane::menubartest
