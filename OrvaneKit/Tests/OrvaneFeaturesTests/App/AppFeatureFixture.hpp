#pragma once

// The root feature's reducer tests share this fixture: three keyboards
// outside the catalog, a test clock, and the root's page and tray as a
// list leaves them.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/AppFeatureTestStore.hpp"
#include "App/AppTestSupport.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"

namespace orvane::testing::app {

using S = AF::State;
using Lists = std::vector<KeyboardSummary>;

inline const KeyboardSummary kA = unknownKeyboard(0x01100000, "A");
inline const KeyboardSummary kB = unknownKeyboard(0x01200000, "B");
inline const KeyboardSummary kC = unknownKeyboard(0x01300000, "C");

// A read that waits until its effect is cancelled.
template <class T>
std::function<T(const KeyboardSummary&)> hangsUntilCancelled() {
  return [](const KeyboardSummary&) -> T {
    sleepUntil(Deadline::never(), TaskContext::current().stopToken);
    throw CancellationError{};
  };
}

class AppFeatureTest : public FeatureTest {
 protected:
  AppFeatureTest() {
    dependencies.clock = clock;
    dependencies.now = [] { return std::chrono::sys_seconds{std::chrono::seconds{1'800'000'000}}; };
    dependencies.uuid = UUIDGenerator::incrementing();
  }

  AF feature() const { return AF(shared()); }
  TestStore<AF>::Options options() const { return {.clock = clock}; }

  KF::State page(const KeyboardSummary& keyboard) const {
    return KF::State(keyboard, dependencies.userSettings.experimentalCustomFirmware);
  }

  // The root after `list`: the page of its first keyboard, the tray showing
  // `trayKeyboard` (the list's first unless given).
  S shown(const Lists& list, std::optional<KeyboardID> trayKeyboard = std::nullopt) const {
    S state(dependencies.userSettings);
    state.keyboards = list;
    state.detail = page(list.front());
    state.menuBar.keyboards = list;
    state.menuBar.selectedID = trayKeyboard;
    state.menuBar.label = state.menuBar.computeLabel();
    return state;
  }

  // The tray takes `list` (only that), and reads its newly selected keyboard
  // when `reselects`: outside the catalog that read ends at once.
  void expectTrayTakes(TestStore<AF>& store, const Lists& list, bool reselects,
                       SourceLocation location = SourceLocation::current()) const {
    receiveTray<MenuBarFeature::KeyboardsUpdated>(
        store, [&](const MenuBarFeature::KeyboardsUpdated& a) { return a.keyboards == list; },
        location);
    if (reselects) receiveTray<MenuBarFeature::Refresh>(store, nullptr, location);
  }

  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
};

}  // namespace orvane::testing::app
