// The keyboard list and the selection, the presets of the panel and the
// input-monitoring guidance.

#include <gtest/gtest.h>

#include <vector>

#include "MenuBar/MenuBarTestSupport.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane::menubartest {
namespace {

// Starting from an empty state, the first list stores the keyboards and sets revision and
// generation to 1 but selects nothing; the read that follows goes to the first keyboard in the
// list, and selectedID is still empty after finish.
TEST_F(MenuBarFeatureTest, TheFirstKeyboardListResetsAndReadsWithoutChoosingASelection) {
  const VendorSnapshot read = snapshot(configuration(), battery(85));
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary&) { return read; };
  // The store is built after the stub is set, because feature() copies the dependencies at that
  // moment.
  TestStore<F> store(S{}, feature(), options());
  store.send(F::KeyboardsUpdated{{kWireless}}, [](S& s) {
    s.keyboards = {kWireless};
    s.snapshot.revision = 1;
    s.snapshot.generation = 1;
    s.label = {true, std::nullopt, "—"};
  });
  expectFirstRead(store, kWireless, read, {true, "85%", "85%"});
  store.finish();
  EXPECT_FALSE(store.state().selectedID);
}

// shown() loads the first keyboard but leaves selectedID empty, so the reorder only pins the
// selection to the loaded keyboard; no Refresh is expected before finish, which is how the test
// shows that no read is sent.
TEST_F(MenuBarFeatureTest, AReorderedListKeepsTheSelectionWithoutARead) {
  S state = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  TestStore<F> store(state, feature(), options());
  store.send(F::KeyboardsUpdated{{kWired, kWireless}}, [](S& s) {
    s.keyboards = {kWired, kWireless};
    s.selectedID = kWireless.id;
  });
  store.finish();
}

TEST_F(MenuBarFeatureTest, TheSelectedKeyboardGoneSelectsTheFirstAndReadsIt) {
  const VendorSnapshot read = snapshot(configuration());
  // The stub checks that the read goes to kWired, the first keyboard of the new list, and not to
  // the keyboard that was shown before.
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary& asked) {
    EXPECT_EQ(asked.id, kWired.id);
    return read;
  };
  S state = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  // The reset must clear this old error, as it clears every other field that belonged to the
  // previous keyboard.
  state.errorMessage = "旧的错误";
  TestStore<F> store(state, feature(), options());
  store.send(F::KeyboardsUpdated{{kWired}}, [](S& s) {
    s.keyboards = {kWired};
    s.selectedID = kWired.id;
    // Revision goes from the 4 that shown() set to 5, and generation starts again at 1.
    reset(s, 5, 1);
    s.label = {true, std::nullopt, "有线"};
  });
  expectFirstRead(store, kWired, read, {true, std::nullopt, "有线"});
  store.finish();
}

// With no keyboard left there is nothing to select, yet the snapshot is still reset to revision 5,
// and a Refresh arrives that changes no state.
TEST_F(MenuBarFeatureTest, AnEmptyListClearsTheSelectionAndStillRefreshes) {
  TestStore<F> store(shown({kWireless}, snapshot(configuration(), battery(85))), feature(),
                     options());
  store.send(F::KeyboardsUpdated{{}}, [](S& s) {
    s.keyboards.clear();
    reset(s, 5, 1);
    s.label = {false, std::nullopt, "未连接"};
  });
  store.receive<F::Refresh>();
  store.finish();
}

TEST_F(MenuBarFeatureTest, AReenumeratedKeyboardIsReadAgainAndLosesItsQueuedRequests) {
  // This is the same model and location as kWireless but with other interface IDs, the kind of
  // change the next test treats as fatal to a queued request.
  const KeyboardSummary again = keyboard(kTarok75, 0x01100000, true, 7);
  const VendorSnapshot read = snapshot(configuration(), battery(70));
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary& asked) {
    EXPECT_EQ(asked, again);
    return read;
  };
  S state = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  const F::Request mine{uuid(1), kWireless.id, ConfigurationIntent::withActiveProfile(1), 1};
  const F::Request other{uuid(2), kWired.id, ConfigurationIntent::withActiveProfile(2), 2};
  const F::Request mineAgain{uuid(3), kWireless.id, ConfigurationIntent::withActiveProfile(2), 3};
  // Two of the three queued requests belong to the wireless keyboard, and requestSequence matches
  // the last one.
  state.requests = {mine, other, mineAgain};
  state.requestSequence = 3;
  TestStore<F> store(labelled(state), feature(), options());
  store.send(F::KeyboardsUpdated{{again, kWired}}, [&](S& s) {
    s.keyboards = {again, kWired};
    s.selectedID = again.id;
    // Only the request for the unchanged wired keyboard is kept; both wireless requests go with
    // the re-enumerated keyboard.
    s.requests = {other};
    reset(s, 5, 1);
    s.label = {true, std::nullopt, "—"};
  });
  expectFirstRead(store, again, read, {true, "70%", "70%"});
  store.finish();
}

// isStillValid takes the new list and then the old one, and keeps a request only when its keyboard
// is in both and is unchanged; a keyboard that only just appeared fails even when it matches.
TEST(MenuBarRequest, SurvivesOnlyAnUnchangedKeyboardWithItsVendorInterface) {
  const F::Request request{uuid(1), kWireless.id, ConfigurationIntent::withActiveProfile(1), 1};
  const std::vector<KeyboardSummary> before{kWireless, kWired};
  struct Case {
    const char* name;
    std::vector<KeyboardSummary> after;
    std::vector<KeyboardSummary> before;
    bool survives;
  };
  const Case cases[] = {
      {"same keyboard, other order", {kWired, kWireless}, before, true},
      {"keyboard gone", {kWired}, before, false},
      {"interface lost", {keyboard(kTarok75, 0x01100000, false)}, before, false},
      {"other interface IDs", {keyboard(kTarok75, 0x01100000, true, 5)}, before, false},
      {"keyboard new in the list", {kWireless}, {kWired}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(request.isStillValid(c.after, c.before), c.survives) << c.name;
}

TEST_F(MenuBarFeatureTest, SelectingAnotherKeyboardResetsAndReadsIt) {
  const VendorSnapshot read = snapshot(configuration());
  dependencies.keyboardClient.vendorSnapshot = [&](const KeyboardSummary&) { return read; };
  S state = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  state.requests = {
      F::Request{uuid(1), kWireless.id, ConfigurationIntent::withActiveProfile(1), 1}};
  TestStore<F> store(state, feature(), options());
  // The selected keyboard again, or one that is not in the list: nothing.
  store.send(F::SelectKeyboard{kWireless.id});
  // This ID is in neither list, so the selection stays as it is and no read follows.
  store.send(F::SelectKeyboard{KeyboardID{1, 2, 3}});
  store.send(F::SelectKeyboard{kWired.id}, [](S& s) {
    s.selectedID = kWired.id;
    reset(s, 5, 1);
    s.label = {true, std::nullopt, "有线"};
  });
  // The other keyboard's request stays queued.
  expectFirstRead(store, kWired, read, {true, std::nullopt, "有线"});
  store.finish();
}

// The first PanelAppeared loads the preset; on the second, the stub throws a storage error, and
// PresetsLoaded then arrives with no state change, so the earlier list is kept.
TEST_F(MenuBarFeatureTest, PresetsAreLoadedWhenThePanelAppearsAndKeptWhenLoadingFails) {
  const auto night = preset(1, "夜间", std::nullopt, settings());
  int calls = 0;
  dependencies.presetClient.presets = [&]() -> std::vector<ProfilePreset> {
    // calls counts the loads, so only the first one returns a preset and every later one throws.
    if (++calls == 1) return {night};
    throw OrvaneError::storage("坏了");
  };
  TestStore<F> store(S{}, feature(), options());
  store.send(F::PanelAppeared{});
  store.receive<F::Refresh>();
  store.receive<F::PresetsLoaded>([&](S& s) { s.presets = {night}; });
  store.send(F::PanelAppeared{});
  store.receive<F::Refresh>();
  store.receive<F::PresetsLoaded>();
  store.finish();
}

TEST_F(MenuBarFeatureTest, TheInputMonitoringButtonOpensTheGuidance) {
  bool opened = false;
  dependencies.keyTestClient.openAccessSettings = [&] { opened = true; };
  TestStore<F> store(S{}, feature(), options());
  store.send(F::OpenInputMonitoringTapped{});
  store.finish();
  // The flag is checked after finish, so the call may come from an effect as well as from the
  // reducer itself.
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace orvane::menubartest
