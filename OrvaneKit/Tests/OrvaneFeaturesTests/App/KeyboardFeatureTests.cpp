/*
 * Tests the keyboard page's own state and reducer. The state rules checked are which sections it
 * offers, which one it shows, and when it counts as busy, all read from the state plus a switch
 * shared by every copy. The reducer is checked through a `TestStore`, including the order in which
 * it hands a keyboard update to its five sections. The fixture's `dependencies` both back the
 * switch and serve the reducer, so a test must set the switch or a client before building the page
 * or store that uses them. Each section's own change of state is taken from that section's
 * reducer, not restated here.
 */
#include "OrvaneFeatures/App/KeyboardFeature.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "App/AppTestSupport.hpp"
#include "App/KeyboardFeatureTestStore.hpp"
#include "MenuBar/MenuBarFixtures.hpp"

namespace orvane {
namespace {

using namespace testing::app;
using S = KF::State;
using Section = KeyboardSection;
using FirmwarePhase = FirmwareFeature::Phase;
using LabPhase = CustomFirmwareFeature::Phase;

const std::vector<Section> kFour{Section::info, Section::configuration, Section::keyTest,
                                 Section::firmware};
const std::vector<Section> kFive{Section::info, Section::configuration, Section::keyTest,
                                 Section::firmware, Section::customFirmware};

// Joins raw section names with ", ", so a mismatch prints two readable lists rather than enum
// values.
std::string names(const std::vector<Section>& sections) {
  std::string text;
  for (Section section : sections)
    text += (text.empty() ? "" : ", ") + std::string(rawValue(section));
  return text;
}

class KeyboardFeatureTest : public FeatureTest {
 protected:
  // A page over the application's switch, which starts off.
  S page(const KeyboardSummary& keyboard) const {
    // Binds the page to the fixture's switch, so a later `setSwitch` changes what this page offers
    // without any action.
    return S(keyboard, dependencies.userSettings.experimentalCustomFirmware);
  }
  // Const because it writes through the shared switch, not the fixture.
  void setSwitch(bool on) const { dependencies.userSettings.experimentalCustomFirmware.set(on); }

  const KeyboardSummary keyboard = catalogKeyboard(0x01100000);
};

TEST_F(KeyboardFeatureTest, ANewPageIsConnectedOnTheOverviewWithItsSectionsBuiltFromTheSummary) {
  const S state = page(keyboard);
  EXPECT_EQ(state.keyboard, keyboard);
  EXPECT_TRUE(state.isConnected);
  EXPECT_EQ(state.section, Section::info);
  EXPECT_EQ(state.visibleSection(), Section::info);
  EXPECT_FALSE(state.isBusy());
  EXPECT_EQ(names(state.availableSections()), names(kFour));
  // Each section starts as its own initial state for the same summary.
  EXPECT_EQ(state.info, DeviceInfoFeature::State(keyboard));
  EXPECT_EQ(state.configuration, ConfigurationFeature::State(keyboard));
  EXPECT_EQ(state.keyTest, KeyTestFeature::State(keyboard));
  EXPECT_EQ(state.firmware, FirmwareFeature::State(keyboard));
  EXPECT_EQ(state.customFirmware, CustomFirmwareFeature::State(keyboard));
  // A page of its own reads the switch as off and follows nobody's.
  setSwitch(true);
  // A page built without the switch never offers the lab, even after the fixture's switch is
  // turned on.
  EXPECT_EQ(names(S(keyboard).availableSections()), names(kFour));
}

// The lab is offered when the switch is on, or while a lab write runs (preparing, verifying,
// flashing, waiting for reboot). Finished or failed writes keep it only with the switch on.
TEST_F(KeyboardFeatureTest, TheLabIsOfferedWhileTheSwitchIsOnOrOneOfItsWritesRuns) {
  struct Case {
    bool switchOn;
    LabPhase phase;
    std::vector<Section> offered;
  };
  const std::vector<Case> cases{
      {true, LabPhase::idle(), kFive},
      {false, LabPhase::idle(), kFour},
      {false, LabPhase::preparing(), kFive},
      {false, LabPhase::verifyingImage(), kFive},
      {false, LabPhase::flashing(3, 10, 30), kFive},
      {false, LabPhase::waitingForReboot(), kFive},
      {false, LabPhase::finished("原厂固件", {0x0117, 0x1234}), kFour},
      {false, LabPhase::failed("写入失败"), kFour},
      {true, LabPhase::failed("写入失败"), kFive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "switch " << c.switchOn << ", phase " << c.phase.value.index());
    setSwitch(c.switchOn);
    S state = page(keyboard);
    state.customFirmware.phase = c.phase;
    EXPECT_EQ(names(state.availableSections()), names(c.offered));
    state.section = Section::customFirmware;
    // The lab is offered exactly when five sections are listed; otherwise the visible section
    // falls back to the overview.
    const bool offered = c.offered.size() == 5;
    EXPECT_EQ(state.visibleSection(), offered ? Section::customFirmware : Section::info);
    // Reading never moves the choice.
    EXPECT_EQ(state.section, Section::customFirmware);
  }
}

TEST_F(KeyboardFeatureTest, TheChosenLabComesBackAsSoonAsTheSwitchTurnsOnWithoutAnAction) {
  S state = page(keyboard);
  state.section = Section::customFirmware;
  EXPECT_EQ(state.visibleSection(), Section::info);
  setSwitch(true);
  // Turning the switch on shows the stored choice again, with no action sent.
  EXPECT_EQ(state.visibleSection(), Section::customFirmware);
  // Every copy of the state shares the one switch.
  const S copy = state;
  setSwitch(false);
  EXPECT_EQ(copy.visibleSection(), Section::info);
  EXPECT_EQ(state.visibleSection(), Section::info);

  // An install that finishes while the switch is off takes the lab off the
  // page: the page falls back to the overview.
  state.customFirmware.phase = LabPhase::flashing(9, 10, 90);
  EXPECT_EQ(state.visibleSection(), Section::customFirmware);
  // Finishing the write with the switch off drops the lab, so the page shows the overview again.
  state.customFirmware.phase = LabPhase::finished("方案「静音」", {0x0117, 0x1234});
  EXPECT_EQ(state.visibleSection(), Section::info);
}

// The page is busy only while firmware is verifying, flashing or waiting for a reboot, a lab write
// runs, a profile is activating, or the editor is saving. Reads, downloads and key capture never
// make it busy.
TEST_F(KeyboardFeatureTest, OnlyAFlashOrAConfigurationWriteMakesThePageBusy) {
  struct Case {
    std::string what;
    std::function<void(S&)> set;
    bool busy;
  };
  const ProfileSettings values = menubartest::settings();
  const std::vector<Case> cases{
      {"firmware verifying", [](S& s) { s.firmware.phase = FirmwarePhase::verifyingImage(); },
       true},
      {"firmware flashing", [](S& s) { s.firmware.phase = FirmwarePhase::flashing(1, 9, 11); },
       true},
      {"firmware rebooting",
       [](S& s) { s.firmware.phase = FirmwarePhase::waitingForReboot(FlashOutcome::unconfirmed); },
       true},
      {"firmware finished",
       [](S& s) {
         s.firmware.phase = FirmwarePhase::finished(FlashOutcome::unconfirmed, {0x0117, 1}, true);
       },
       false},
      {"firmware failed", [](S& s) { s.firmware.phase = FirmwarePhase::failed("断开"); }, false},
      {"lab preparing", [](S& s) { s.customFirmware.phase = LabPhase::preparing(); }, true},
      {"lab verifying", [](S& s) { s.customFirmware.phase = LabPhase::verifyingImage(); }, true},
      {"lab flashing", [](S& s) { s.customFirmware.phase = LabPhase::flashing(1, 2, 50); }, true},
      {"lab rebooting", [](S& s) { s.customFirmware.phase = LabPhase::waitingForReboot(); }, true},
      {"lab failed", [](S& s) { s.customFirmware.phase = LabPhase::failed("断开"); }, false},
      {"profile activation", [](S& s) { s.configuration.activatingProfile = 2; }, true},
      {"profile save",
       [&](S& s) {
         // The fourth field set to true is the saving case; the next case clears it and is not
         // busy.
         s.configuration.editor =
             ProfileEditor(ProfileEditor::Editing{values, values, {}, true, {}});
       },
       true},
      {"edited, not saving",
       [&](S& s) {
         s.configuration.editor =
             ProfileEditor(ProfileEditor::Editing{values, values, {}, false, {}});
       },
       false},
      // Reads and downloads never hold the page.
      {"configuration loading",
       [](S& s) { s.configuration.configuration = Loadable<KeyboardConfiguration>::loading(); },
       false},
      {"package downloading",
       [](S& s) { s.firmware.package = Loadable<FirmwarePackage>::loading(); }, false},
      {"lab reading the keyboard",
       [](S& s) { s.customFirmware.device = Loadable<DeviceFirmwareStatus>::loading(); }, false},
      {"overview reading", [](S& s) { s.info.vendor = Loadable<VendorSnapshot>::loading(); },
       false},
      {"key test capturing", [](S& s) { s.keyTest.isCapturing = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S state = page(keyboard);
    c.set(state);
    EXPECT_EQ(state.isBusy(), c.busy);
  }
}

TEST_F(KeyboardFeatureTest, ABindingOrTheOverviewsRequestChoosesTheSectionAndNothingElse) {
  // A store of the page, driven by the fixture's dependencies.
  TestStore<KF> store(page(keyboard), KF(shared()));
  store.send(BindingAction<S>::set(&S::section, Section::keyTest),
             [](S& s) { s.section = Section::keyTest; });
  // The overview's delegate request sets the section exactly as the binding does.
  store.send(KF::Info{DeviceInfoFeature::Delegate{DeviceInfoFeature::Show{Section::firmware}}},
             [](S& s) { s.section = Section::firmware; });
  // The lab is stored while the switch is off; the overview stays shown.
  store.send(
      KF::Info{DeviceInfoFeature::Delegate{DeviceInfoFeature::Show{Section::customFirmware}}},
      [](S& s) { s.section = Section::customFirmware; });
  // The stored choice is the lab, but with the switch off the overview stays visible.
  EXPECT_EQ(store.state().visibleSection(), Section::info);
  store.finish();
}

// An absent summary only clears `isConnected` on the page. Every section then receives the update
// in page order, and the last known summary is kept for display.
TEST_F(KeyboardFeatureTest, AGoneKeyboardIsToldToEverySectionInOrderAndItsSummaryKept) {
  TestStore<KF> store(page(keyboard), KF(shared()));
  store.send(KF::KeyboardUpdated{std::nullopt}, [](S& s) { s.isConnected = false; });
  expectSectionsUpdated(store, std::nullopt);
  EXPECT_EQ(store.state().keyboard, keyboard);
  EXPECT_FALSE(store.state().info.isConnected);
  EXPECT_FALSE(store.state().customFirmware.isConnected);
  store.finish();
}

TEST_F(KeyboardFeatureTest, TheSameSummaryIsForwardedEveryTime) {
  TestStore<KF> store(page(keyboard), KF(shared()));
  for (int round = 0; round < 2; ++round) {
    // Sending the same summary again changes no page state, yet all five sections are still told
    // each time.
    store.send(KF::KeyboardUpdated{keyboard});
    expectSectionsUpdated(store, keyboard);
  }
  store.finish();
}

// Unknown keyboards are used so no section reads over the wire. Going from gone to back replaces
// the summary and reconnects the page. Each section then asks to read again, which
// `expectSectionsUpdated` with `returning` expects.
TEST_F(KeyboardFeatureTest, AKeyboardThatComesBackReplacesTheSummaryAndEachSectionReadsAgain) {
  // Outside the catalog nothing is read over the wire: each section's
  // reaction to the return is its own, and stays on the main thread.
  const KeyboardSummary before = unknownKeyboard(0x01100000, "Before");
  const KeyboardSummary after = unknownKeyboard(0x01100000, "After");
  TestStore<KF> store(page(before), KF(shared()));
  store.send(KF::KeyboardUpdated{std::nullopt}, [](S& s) { s.isConnected = false; });
  expectSectionsUpdated(store, std::nullopt);

  store.send(KF::KeyboardUpdated{after}, [&](S& s) {
    s.keyboard = after;
    s.isConnected = true;
  });
  expectSectionsUpdated(store, after, true);
  store.finish();

  const S& state = store.state();
  EXPECT_TRUE(state.isConnected);
  // Each section keeps its own copy of the summary, and every one must hold the new product.
  for (const KeyboardSummary* copy :
       {&state.info.keyboard, &state.configuration.keyboard, &state.keyTest.keyboard,
        &state.firmware.keyboard, &state.customFirmware.keyboard}) {
    EXPECT_EQ(copy->product, "After");
  }
}

TEST_F(KeyboardFeatureTest, ASectionsOwnActionRunsThroughItsScopeAndThePageAddsNothing) {
  const KeyboardConfiguration read = menubartest::configuration(1);
  // The stub checks that the refresh asks for the shown keyboard and returns configuration 1.
  dependencies.configurationClient.configuration = [&](const KeyboardSummary& asked) {
    EXPECT_EQ(asked.id, keyboard.id);
    return read;
  };
  TestStore<KF> store(page(keyboard), KF(shared()));
  store.send(KF::KeyTest{BindingAction<KeyTestFeature::State>::set(
                 &KeyTestFeature::State::suppressAppShortcuts, false)},
             [](S& s) { s.keyTest.suppressAppShortcuts = false; });
  // The page's expected change is whatever the configuration reducer makes of the refresh, which
  // leaves the configuration loading.
  store.send(KF::Configuration{ConfigurationFeature::Refresh{}},
             [&](S& s) { pageTakes(s, KF::Configuration{ConfigurationFeature::Refresh{}}); });
  EXPECT_TRUE(store.state().configuration.configuration.isLoading());
  // The loaded result arrives as the section's own action; the page's chosen section is untouched.
  receivePage<KF::Configuration>(
      store, carrying<KF::Configuration, ConfigurationFeature::ConfigurationLoaded>());
  ASSERT_NE(store.state().configuration.configuration.value(), nullptr);
  EXPECT_EQ(store.state().configuration.configuration.value()->activeProfile, 1);
  EXPECT_EQ(store.state().section, Section::info);
  store.finish();
}

}  // namespace
}  // namespace orvane
