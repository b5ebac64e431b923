// The root carrying configuration changes between its parts, and its start.

#include <gtest/gtest.h>

#include <atomic>

#include "App/AppFeatureFixture.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"

namespace orvane::testing::app {
namespace {

// MARK: Configuration changes

TEST_F(AppFeatureTest, AnOutsideChangeReachesTheTrayAlwaysAndTheShownKeyboardsEditorAndOverview) {
  const ConfigurationChange change = profileChange(3);
  struct Case {
    std::string what;
    std::optional<KeyboardSummary> shownKeyboard;
    KeyboardID changed;
  };
  const std::vector<Case> cases{
      {"the shown keyboard", kA, kA.id},
      {"another keyboard", kA, kB.id},
      {"nothing shown", std::nullopt, kA.id},
  };
  // Each case gets its own store. The tray hears of every outside change with the changed keyboard
  // named, while the Configuration and Info pages hear of it only when that keyboard is the one
  // shown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S state = shown({kA, kB});
    // Clearing detail models a window with no keyboard shown.
    if (!c.shownKeyboard) state.detail = std::nullopt;
    TestStore<AF> store(state, feature(), options());
    store.send(AF::ExternalConfigurationChanged{{c.changed, change}});
    receiveTray<MenuBarFeature::ConfigurationSynchronized>(
        store, [&](const MenuBarFeature::ConfigurationSynchronized& a) {
          return a.keyboard == c.changed && a.change == change;
        });
    // Configuration is received before Info; the other two cases expect no page action at all
    // before finish.
    if (c.shownKeyboard && c.shownKeyboard->id == c.changed) {
      const auto carries = [&](const auto& a) { return a.change == change; };
      receivePage<KF::Configuration>(
          store,
          carrying<KF::Configuration, ConfigurationFeature::ConfigurationSynchronized>(carries));
      receivePage<KF::Info>(
          store, carrying<KF::Info, DeviceInfoFeature::ConfigurationSynchronized>(carries));
    }
    store.finish();
  }
}

// An edit made in the Configuration page reaches the tray and Info only; no Configuration action
// is expected, so it is not echoed back to its source.
TEST_F(AppFeatureTest, TheEditorsChangeGoesToTheTrayAndTheOverviewNeverBackToTheEditor) {
  const ConfigurationChange change = profileChange(4);
  // The tray shows another keyboard: it is told all the same, with the
  // editor's keyboard named.
  TestStore<AF> store(shown({kA, kB}, kB.id), feature(), options());
  store.send(AF::Detail{KF::Configuration{
      ConfigurationFeature::Delegate{ConfigurationFeature::ConfigurationChanged{kA.id, change}}}});
  // The tray shows kB, yet its ConfigurationSynchronized still names kA, the editor's keyboard.
  receiveTray<MenuBarFeature::ConfigurationSynchronized>(
      store, [&](const MenuBarFeature::ConfigurationSynchronized& a) {
        return a.keyboard == kA.id && a.change == change;
      });
  receivePage<KF::Info>(store, carrying<KF::Info, DeviceInfoFeature::ConfigurationSynchronized>(
                                   [&](const auto& a) { return a.change == change; }));
  store.finish();
}

TEST_F(AppFeatureTest, TheTraysChangeGoesToTheShownKeyboardsEditorAndOverviewOnly) {
  const ConfigurationChange change = profileChange(1);
  const auto trayChanged = [&](const KeyboardID& id) {
    return AF::MenuBar{MenuBarFeature::Delegate{MenuBarFeature::ConfigurationChanged{id, change}}};
  };
  TestStore<AF> store(shown({kA, kB}), feature(), options());
  // A tray change for kB, which is not shown, yields nothing. The same change for kA reaches
  // Configuration and then Info, and the tray is not told its own change back.
  store.send(trayChanged(kB.id));
  store.send(trayChanged(kA.id));
  const auto carries = [&](const auto& a) { return a.change == change; };
  receivePage<KF::Configuration>(
      store, carrying<KF::Configuration, ConfigurationFeature::ConfigurationSynchronized>(carries));
  receivePage<KF::Info>(store,
                        carrying<KF::Info, DeviceInfoFeature::ConfigurationSynchronized>(carries));
  store.finish();

  S nothingShown = shown({kA});
  nothingShown.detail = std::nullopt;
  TestStore<AF> without(nothingShown, feature(), options());
  // With no detail, a tray change leads to no action, so finish follows the send directly.
  without.send(trayChanged(kA.id));
  without.finish();
}

// MARK: Start

TEST_F(AppFeatureTest, TheFirstTaskStartsBothListenersAndTheTrayOnceAndASecondStartsNothing) {
  auto [lists, listsIn] = AsyncStream<Lists>::make(BufferingPolicy::unbounded());
  auto [changes, changesIn] =
      AsyncStream<ExternalConfigurationChange>::make(BufferingPolicy::unbounded());
  // The streams sit in shared_ptrs so the copyable client closures can hand them out by move; the
  // counters record how often each client subscribes, checked to be once each at the end.
  auto listStream = std::make_shared<AsyncStream<Lists>>(std::move(lists));
  auto changeStream =
      std::make_shared<AsyncStream<ExternalConfigurationChange>>(std::move(changes));
  auto listSubscriptions = std::make_shared<std::atomic<int>>(0);
  auto changeSubscriptions = std::make_shared<std::atomic<int>>(0);
  dependencies.keyboardClient.updates = [listStream, listSubscriptions] {
    ++*listSubscriptions;
    return std::move(*listStream);
  };
  dependencies.configurationChangeClient.changes = [changeStream, changeSubscriptions] {
    ++*changeSubscriptions;
    return std::move(*changeStream);
  };

  TestStore<AF> store(S(dependencies.userSettings), feature(), options());
  // The first Task sets hasStarted and starts the listeners and the tray's own Task.
  const TaskHandle started = store.send(AF::Task{}, [](S& s) { s.hasStarted = true; });
  receiveTray<MenuBarFeature::Task>(store);
  // The main window's Task.
  const TaskHandle again = store.send(AF::Task{});
  // A second Task, as sent by the main window, is already over when send returns, because the root
  // has started.
  EXPECT_FALSE(again.isRunning());

  listsIn.yield({kA, kB});
  // The first list also makes kA the shown page.
  store.receive<AF::KeyboardsUpdated>([&](S& s) {
    s.keyboards = {kA, kB};
    s.detail = page(kA);
  });
  expectTrayTakes(store, {kA, kB}, true);

  const ExternalConfigurationChange change{kA.id, profileChange(2)};
  changesIn.yield(change);
  // A change for the shown kA comes in through the listener and then fans out to the tray,
  // Configuration and Info, as in the tests above.
  store.receive<AF::ExternalConfigurationChanged>(
      [&](const AF::ExternalConfigurationChanged& a) { return a.change == change; });
  receiveTray<MenuBarFeature::ConfigurationSynchronized>(store);
  receivePage<KF::Configuration>(
      store, carrying<KF::Configuration, ConfigurationFeature::ConfigurationSynchronized>());
  receivePage<KF::Info>(store, carrying<KF::Info, DeviceInfoFeature::ConfigurationSynchronized>());

  EXPECT_EQ(listSubscriptions->load(), 1);
  EXPECT_EQ(changeSubscriptions->load(), 1);
  // The listeners and the tray's poll run until the store's work is ended.
  EXPECT_TRUE(started.isRunning());
  // The started task is still running, so it is cancelled before finish.
  started.cancel();
  store.finish();
}

TEST_F(AppFeatureTest, AListenerWhoseStreamEndsStopsAndTheRootKeepsItsState) {
  auto [lists, listsIn] = AsyncStream<Lists>::make(BufferingPolicy::unbounded());
  auto listStream = std::make_shared<AsyncStream<Lists>>(std::move(lists));
  dependencies.keyboardClient.updates = [listStream] { return std::move(*listStream); };
  // The change stream is handed out already finished, so its listener ends at once.
  dependencies.configurationChangeClient.changes = [] {
    auto [ended, in] = AsyncStream<ExternalConfigurationChange>::make(BufferingPolicy::unbounded());
    in.finish();
    return std::move(ended);
  };
  // The unbounded buffer holds this update, pushed before the store exists, until the listener
  // reads it after the Task; the stream then ends.
  listsIn.yield({kA});
  listsIn.finish();

  TestStore<AF> store(S(dependencies.userSettings), feature(), options());
  const TaskHandle started = store.send(AF::Task{}, [](S& s) { s.hasStarted = true; });
  receiveTray<MenuBarFeature::Task>(store);
  store.receive<AF::KeyboardsUpdated>([&](S& s) {
    s.keyboards = {kA};
    s.detail = page(kA);
  });
  expectTrayTakes(store, {kA}, true);
  // Only the tray's poll is left.
  started.cancel();
  store.finish();
  // The keyboards and the kA selection from the last update survive both streams ending.
  EXPECT_EQ(store.state().selection(), kA.id);
}

}  // namespace
}  // namespace orvane::testing::app
