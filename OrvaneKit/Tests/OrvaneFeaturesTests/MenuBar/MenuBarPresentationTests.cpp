// What the tray shows: its label, the battery setting, the status header and the
// quick lighting controls, all computed from the state.

#include <gtest/gtest.h>

#include <algorithm>

#include "MenuBar/MenuBarTestSupport.hpp"

namespace orvane::menubartest {
namespace {

// Each case builds a state and compares computeLabel with an expected triple: whether a keyboard
// is shown, the battery text and the tray text. The battery text appears only when a read belongs
// to the keyboard the label follows.
TEST(MenuBarLabel, FollowsTheSelectedKeyboardAndItsBattery) {
  struct Case {
    const char* name;
    S state;
    F::Label label;
  };
  S noKeyboard;
  S wiredKnown;
  wiredKnown.keyboards = {kWired};
  S wirelessUnread;
  wirelessUnread.keyboards = {kWireless};
  S unknown;
  unknown.keyboards = {keyboard(kUnknown)};
  // Battery 0 and 100 are the two ends of the percentage range. Both are printed as stored, with
  // no clamping and no special text.
  S empty = shown({kWireless}, snapshot(configuration(), battery(0)));
  S full = shown({kWireless}, snapshot(configuration(), battery(100)));
  S wiredWithBattery = shown({kWired}, snapshot(configuration(), battery(7)));
  S vanished = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  // With the selected id missing from the list, the label follows the first keyboard, kWireless,
  // whose read gives 85%.
  vanished.selectedID = keyboard(kTarok75, 0x09000000).id;  // no longer in the list
  S otherKeyboardsRead = shown({kWireless, kWired}, snapshot(configuration(), battery(85)));
  // The read was taken from kWireless, so it is not used while kWired is selected. The label falls
  // back to the wired text and has no battery.
  otherKeyboardsRead.selectedID = kWired.id;
  S hidden = shown({kWireless}, snapshot(configuration(), battery(85)));
  hidden.showsBatteryInLabel.set(false);  // the tray hides it; the label keeps it

  // Without a read, a wired model gets its wired text, while a wireless or uncatalogued one gets a
  // dash. A read of the followed keyboard replaces that text with the percentage, even on a wired
  // model.
  const Case cases[] = {
      {"no keyboard", noKeyboard, {false, std::nullopt, "未连接"}},
      {"wired model without reading", wiredKnown, {true, std::nullopt, "有线"}},
      {"wireless model without reading", wirelessUnread, {true, std::nullopt, "—"}},
      {"keyboard outside the catalog", unknown, {true, std::nullopt, "—"}},
      {"battery at 0", empty, {true, "0%", "0%"}},
      {"battery at 100", full, {true, "100%", "100%"}},
      {"a reading wins over the wired text", wiredWithBattery, {true, "7%", "7%"}},
      {"vanished selection falls back to the first", vanished, {true, "85%", "85%"}},
      {"read of another keyboard", otherKeyboardsRead, {true, std::nullopt, "有线"}},
      {"battery hidden in the tray", hidden, {true, "85%", "85%"}},
  };
  // Streaming the case name tags each failure with the case that broke.
  for (const auto& c : cases) {
    EXPECT_EQ(c.state.computeLabel(), c.label) << c.name;
  }
  // A default-constructed state must already hold the label that computeLabel would give it.
  EXPECT_EQ(S().label, S().computeLabel());
  // In this state the read belongs to kWireless while kWired is selected, so no snapshot or
  // configuration counts as current.
  EXPECT_EQ(otherKeyboardsRead.currentSnapshot(), nullptr);
  EXPECT_FALSE(otherKeyboardsRead.displayedConfiguration());
}

// A default state shows the battery and names its settings key. A state built from a setting
// follows later changes to that setting.
TEST(MenuBarState, ANewStateShowsTheBatteryUnlessTheSettingSaysOtherwise) {
  EXPECT_TRUE(S().showsBatteryInLabel.value());
  EXPECT_EQ(S().showsBatteryInLabel.key(), "showBatteryInMenuBar");
  const auto settings = UserSettings::inMemory();
  settings.showBatteryInMenuBar.set(false);
  const S bound(settings.showBatteryInMenuBar);
  EXPECT_FALSE(bound.showsBatteryInLabel.value());
  // The change made after construction is seen through bound, so the state reads the setting each
  // time rather than a copy taken when it was built.
  settings.showBatteryInMenuBar.set(true);
  EXPECT_TRUE(bound.showsBatteryInLabel.value());
}

// With no keyboard, neither the status header nor the lighting controls exist.
TEST(MenuBarPresentation, StatusHeader) {
  S none;
  EXPECT_FALSE(none.statusPresentation());
  EXPECT_FALSE(none.lightingPresentation());

  S unknown;
  // A model outside the catalog still gets a header, but it never gets lighting controls, with or
  // without a read.
  unknown.keyboards = {keyboard(kUnknown, 1, true, 2, "Mystery")};
  // An unrecognised transport string gives the unknown-connection text.
  unknown.keyboards[0].transport = "?";
  auto status = unknown.statusPresentation();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->deviceName, "ORVANE Mystery");
  EXPECT_EQ(status->connection, "连接方式未知");
  EXPECT_FALSE(status->showsBattery);
  EXPECT_EQ(status->firmware, "0.1.1.7");
  EXPECT_FALSE(status->lightingSummary);
  EXPECT_FALSE(unknown.lightingPresentation());
  // Shown with a read: an empty effect part between two separators.
  unknown.snapshot = Loadable<VendorSnapshot>::loaded(snapshot(configuration(0, settings(2, 2))));
  // Marking the read as this keyboard's is what lets the summary use it.
  unknown.snapshotID = unknown.keyboards[0].id;
  EXPECT_EQ(unknown.statusPresentation()->lightingSummary, "配置 1 ·  · 亮度 中");
  EXPECT_FALSE(unknown.lightingPresentation());

  // A charging value of other(7) counts as not charging.
  S wireless =
      shown({kWireless}, snapshot(configuration(), battery(19, BatteryCharging::other(7))));
  status = wireless.statusPresentation();
  EXPECT_EQ(status->connection, "USB");  // a read without a status block
  EXPECT_TRUE(status->showsBattery);
  EXPECT_EQ(status->batteryPercent, 19);
  EXPECT_FALSE(status->isCharging);
  // A loaded read gives the header the time of its last update.
  EXPECT_TRUE(status->updatedAt);

  // A read that carries a wired status block changes the connection text, and charging() sets
  // isCharging.
  S charging =
      shown({kWireless},
            snapshot(configuration(), battery(80, BatteryCharging::charging()), wiredStatus()));
  status = charging.statusPresentation();
  EXPECT_EQ(status->connection, "有线 USB");
  EXPECT_TRUE(status->isCharging);
}

TEST(MenuBarPresentation, LightingSummaryAndControlsFollowTheModel) {
  // Byte 2 holds 7: the summary shows it as stored, the control at most 4.
  KeyboardConfiguration seven = configuration();
  // The block is copied, edited in its raw bytes and written back with replacing, so the rest of
  // the configuration stays as configuration() made it.
  ProfileConfig block = seven.profiles[0];
  block.raw[2] = 7;
  block.raw[1] = 0x3E;  // an effect the model does not list
  seven = seven.replacing(block);
  S rgb = shown({kWireless}, snapshot(seven));
  // The summary prints the values as stored: the unlisted effect as hex, and brightness 7 as a
  // number rather than a level word.
  EXPECT_EQ(rgb.statusPresentation()->lightingSummary, "配置 1 · 效果 0x3E · 亮度 7");
  auto lighting = rgb.lightingPresentation();
  ASSERT_TRUE(lighting);
  // The control limits the stored 7 to the model's top level, 4.
  EXPECT_EQ(lighting->brightness, 4);
  // Because the effect is not listed, no option can be marked selected.
  EXPECT_TRUE(std::none_of(lighting->effects.begin(), lighting->effects.end(),
                           [](const EffectOption& o) { return o.isSelected; }));
  EXPECT_TRUE(lighting->showsLighting);
  EXPECT_TRUE(lighting->showsColor);
  EXPECT_TRUE(lighting->isEnabled);
  // There are three chips, each with its index, a one-based label and whether it is active.
  // Profile 0 is the active one here.
  ASSERT_EQ(lighting->profiles.size(), 3u);
  EXPECT_EQ(lighting->profiles[0], (MenuBarLightingPresentation::ProfileChip{0, "1", true}));
  EXPECT_EQ(lighting->profiles[2], (MenuBarLightingPresentation::ProfileChip{2, "3", false}));
  EXPECT_EQ(lighting->effects.front().symbol, "water.waves");

  // configuration(1) makes profile index 1 active, which the summary shows one-based as 2. A model
  // without backlight hides all lighting controls and lists no effects.
  S dark = shown({keyboard(kVadirNoLight)}, snapshot(configuration(1)));
  EXPECT_EQ(dark.statusPresentation()->lightingSummary, "配置 2 · 无背光");
  lighting = dark.lightingPresentation();
  EXPECT_FALSE(lighting->showsLighting);
  EXPECT_FALSE(lighting->showsColor);
  EXPECT_TRUE(lighting->effects.empty());

  // A single-colour model shows lighting controls but no colour control.
  S single = shown({keyboard(kBoard1Single)}, snapshot(configuration()));
  lighting = single.lightingPresentation();
  EXPECT_TRUE(lighting->showsLighting);
  EXPECT_FALSE(lighting->showsColor);
  EXPECT_EQ(single.statusPresentation()->lightingSummary, "配置 1 · 呼吸 · 亮度 低");

  // Without a vendor interface the controls show but do not accept input.
  S detached = shown({keyboard(kTarok75, 1, false)}, snapshot(configuration()));
  // Both flags are false, so neither the lighting controls nor the profile chips accept input.
  EXPECT_FALSE(detached.lightingPresentation()->isEnabled);
  EXPECT_FALSE(detached.lightingPresentation()->isProfileEnabled);
}

}  // namespace
}  // namespace orvane::menubartest
