// What the editor's views show, derived from its state.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Configuration/ConfigurationTestSupport.hpp"
#include "OrvaneFeatures/Support/DateText.hpp"

namespace orvane::testing::config {
namespace {

using Item = ProfileTabsPresentation::Item;

// Tab summaries in tab order, so one expectation can compare the whole row.
std::vector<std::string> summaries(const ProfileTabsPresentation& tabs) {
  std::vector<std::string> list;
  for (const auto& item : tabs.items) list.push_back(item.summary);
  return list;
}

// Detail row titles in order, compared with each model's expected rows.
std::vector<std::string> titles(const DeviceDetailsPresentation& details) {
  std::vector<std::string> list;
  for (const auto& row : details.rows) list.push_back(row.title);
  return list;
}

// Three blocks are read; profile 0 is both active and shown, with its stored colour as swatch. A
// random-colour block keeps a swatch slot but has no single colour. An effect the model does not
// list is named by its hex value.
TEST(ConfigurationPresentation, ProfileTabsDescribeTheStoredBlocks) {
  ProfileSettings random = settings();
  random.randomColor = true;
  ProfileSettings odd = settings();
  odd.effect = 0x30;
  // Profile 1 in random colour, profile 2 with an effect the model does not
  // list; a configuration without blocks for profiles 1 and 2 below.
  const auto read =
      KeyboardConfiguration::decode(0, {block(0, settings()), block(1, random), block(2, odd)});
  const State state = loadedState(read);
  const auto tabs = state.profileTabsPresentation();
  EXPECT_TRUE(tabs.isEnabled);
  ASSERT_EQ(tabs.items.size(), 3u);
  EXPECT_EQ(tabs.items[0],
            (Item{0, "配置 1", "常亮 · 中", true, true, false, LEDColor{0xCC, 0x33, 0x66}, true}));
  EXPECT_EQ(tabs.items[1],
            (Item{1, "配置 2", "常亮 · 中", false, false, false, std::nullopt, true}));
  EXPECT_EQ(tabs.items[2].summary, "效果 0x30 · 中");

  // Tabs follow the model's profile count, not the blocks read: a missing block shows "—" and no
  // swatch.
  State missing = loadedState(KeyboardConfiguration::decode(0, {block(0, settings())}));
  const auto partial = missing.profileTabsPresentation();
  EXPECT_EQ(summaries(partial), (std::vector<std::string>{"常亮 · 中", "—", "—"}));
  EXPECT_EQ(partial.items[1].swatch, std::nullopt);
  EXPECT_FALSE(partial.items[1].hasSwatch);
}

// Before the first read the tabs still mark the activations. The running one is activating, not
// active. The queued request is shown active, being the newest.
TEST(ConfigurationPresentation, TabsBeforeTheFirstReadShowRunningAndQueuedActivations) {
  State state(keyboard());
  state.configuration = Configuration::loading();
  state.activatingProfile = 1;
  state.queuedActivation = 2;
  const auto tabs = state.profileTabsPresentation();
  EXPECT_EQ(summaries(tabs), (std::vector<std::string>{"—", "—", "—"}));
  EXPECT_FALSE(tabs.items[0].isActive);
  EXPECT_TRUE(tabs.items[1].isActivating);
  EXPECT_FALSE(tabs.items[1].isActive);
  EXPECT_TRUE(tabs.items[2].isActive);
  EXPECT_FALSE(tabs.items[2].isActivating);

  // Loaded with profile 0 active: the queued profile still wins.
  State loaded = loadedState(configuration(0));
  // Even once loaded with profile 0 active, the queued profile 2 takes the active mark from it.
  loaded.activatingProfile = 1;
  loaded.queuedActivation = 2;
  EXPECT_FALSE(loaded.profileTabsPresentation().items[0].isActive);
}

// The model decides the sections: colour only for the RGB ones, power only for the wireless one.
// Outside the catalog there are no tabs and no lighting, yet every detail row is shown.
TEST(ConfigurationPresentation, SectionsFollowWhatTheModelHas) {
  struct Case {
    std::string name;
    std::uint16_t productID;
    std::size_t tabs;
    bool lighting;
    bool showsColor;
    bool power;
    std::vector<std::string> detailRows;
  };
  const std::vector<std::string> all{"回报率档位", "按键锁定", "灯效参数", "指示灯颜色"};
  const std::vector<Case> cases{
      {"wireless RGB", kTarok75, 3, true, true, true, all},
      {"wired RGB", kWiredRGB, 3, true, true, false, {"回报率档位", "按键锁定", "灯效参数"}},
      {"single colour",
       kSingleColor,
       3,
       true,
       false,
       false,
       {"回报率档位", "按键锁定", "灯效参数"}},
      {"no backlight", kNoBacklight, 3, false, false, false, {"回报率档位", "按键锁定"}},
      {"outside the catalog", kUnknownModel, 0, false, false, false, all},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const State state = loadedState(configuration(), keyboard(test.productID));
    EXPECT_EQ(state.profileTabsPresentation().items.size(), test.tabs);
    const auto lighting = state.lightingPresentation();
    EXPECT_EQ(lighting.has_value(), test.lighting);
    if (lighting) {
      EXPECT_EQ(lighting->showsColor, test.showsColor);
    }
    EXPECT_EQ(state.powerPresentation().has_value(), test.power);
    EXPECT_EQ(titles(*state.deviceDetailsPresentation()), test.detailRows);
  }
  // Without a backlight, every tab summary is the fixed text and no swatch is drawn.
  const State dark = loadedState(configuration(), keyboard(kNoBacklight));
  for (const auto& item : dark.profileTabsPresentation().items) {
    EXPECT_EQ(item.summary, "无背光");
    EXPECT_FALSE(item.hasSwatch);
  }
}

// An effect missing from the model's eleven is appended as a twelfth option, selected and marked
// with the questionmark symbol; just one option is selected.
TEST(ConfigurationPresentation, LightingShowsTheDraftAndAnUnlistedEffectAsALastOption) {
  State state = loadedState();
  state.editor->update([](ProfileSettings& s) {
    s.effect = 0x30;
    s.speed = 4;
  });
  const auto lighting = *state.lightingPresentation();
  ASSERT_EQ(lighting.effects.size(), 12u);  // eleven of the model, one unlisted
  EXPECT_EQ(lighting.effects.back(), (EffectOption{0x30, "0x30", "questionmark", true}));
  int selected = 0;
  for (const auto& option : lighting.effects) selected += option.isSelected ? 1 : 0;
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(lighting.effectName, "效果 0x30");
  // An unlisted effect is not the custom effect; only the listed custom one sets this.
  EXPECT_FALSE(lighting.isCustomEffect);
  EXPECT_TRUE(lighting.isEffectDirty);
  EXPECT_EQ(lighting.speed, 4);
  EXPECT_EQ(lighting.dirty, (ProfileFieldSet{ProfileField::effect, ProfileField::speed}));
  // The tab still shows what the keyboard stores.
  EXPECT_EQ(state.profileTabsPresentation().items[0].summary, "常亮 · 低");

  // Effect 8 counts as the custom effect: the extra option disappears, leaving 11, and the list
  // starts with Wave's symbol.
  state.editor->update([](ProfileSettings& s) { s.effect = 8; });
  const auto custom = *state.lightingPresentation();
  EXPECT_TRUE(custom.isCustomEffect);
  EXPECT_EQ(custom.effects.size(), 11u);
  EXPECT_EQ(custom.effects.front().symbol, EffectOption::symbolFor("Wave"));
}

// The details decode raw bytes: byte 22 holds lock bits, byte 4 the direction/parameter shown in
// hex, and byte 2 the brightness, which the tab summary reads too.
TEST(ConfigurationPresentation, DetailsNameTheKeyLocksAndTheRawParameters) {
  ProfileConfig locked = block(0, settings());
  locked.raw[22] = 0b101;  // WIN and ALT+F4
  locked.raw[4] = 0x0A;
  locked.raw[2] = 7;  // a brightness outside 0-4 shows as its number
  const State state = loadedState(KeyboardConfiguration::decode(0, {locked}));
  const auto details = *state.deviceDetailsPresentation();
  EXPECT_EQ(details.rows[1], (DeviceDetailsPresentation::Row{"按键锁定", "WIN、ALT+F4"}));
  EXPECT_EQ(details.rows[2], (DeviceDetailsPresentation::Row{"灯效参数", "方向/参数 0x0A"}));
  EXPECT_EQ(details.rows[3].value, "#000000 #000000 #000000");
  EXPECT_EQ(state.profileTabsPresentation().items[0].summary, "常亮 · 7");

  // A block with no locks shows 无; with nothing loaded there are no details at all.
  EXPECT_EQ(loadedState().deviceDetailsPresentation()->rows[1].value, "无");
  EXPECT_EQ(State(keyboard()).deviceDetailsPresentation(), std::nullopt);
}

// Rows appear only in the loaded state. A row is compatible when its preset names this model or no
// model. The name is shown as typed, spaces included.
TEST(ConfigurationPresentation, ThePresetLibraryListsRowsOnlyOnceLoaded) {
  State state = loadedState();
  ProfileSettings random = settings();
  random.randomColor = true;
  const ProfilePreset mine = preset("我的", kTarok75, settings(), 1);
  const ProfilePreset anywhere = preset("通用", std::nullopt, random, 2);
  const ProfilePreset foreign = preset("别的", kWiredRGB, settings(), 3);
  state.presets = Presets::loaded({mine, anywhere, foreign});
  state.presetName = " 草稿 ";
  const auto library = state.presetLibraryPresentation();
  ASSERT_EQ(library.rows.size(), 3u);
  EXPECT_EQ(library.rows[0].detail,
            "常亮 · 亮度 中 · #CC3366 · " + DateText::abbreviatedDateTime(mine.createdAt));
  EXPECT_NE(library.rows[1].detail.find(" · 随机颜色 · "), std::string::npos);
  EXPECT_TRUE(library.rows[0].isCompatible);
  EXPECT_TRUE(library.rows[1].isCompatible);
  EXPECT_FALSE(library.rows[2].isCompatible);
  EXPECT_EQ(library.name, " 草稿 ");
  EXPECT_TRUE(library.canLoad);
  EXPECT_TRUE(library.canSave);

  // The failed state shows its message and no rows; only the loading state sets isLoading.
  state.presets = Presets::failed("无法读取");
  EXPECT_EQ(state.presetLibraryPresentation().errorMessage, "无法读取");
  EXPECT_TRUE(state.presetLibraryPresentation().rows.empty());
  state.presets = Presets::idle();
  EXPECT_FALSE(state.presetLibraryPresentation().isLoading);
  state.presets = Presets::loading();
  EXPECT_TRUE(state.presetLibraryPresentation().isLoading);

  // Outside the catalog the effect has no name.
  State unknown = loadedState(configuration(), keyboard(kUnknownModel));
  // Outside the catalog the detail starts straight at the brightness part.
  unknown.presets = Presets::loaded({mine});
  EXPECT_EQ(unknown.presetLibraryPresentation().rows[0].detail.rfind(" · 亮度 中", 0), 0u);
}

// Without the keyboard the draft can still be saved as a preset, but loading a preset, editing and
// writing are disabled. The save bar still counts the one dirty field.
TEST(ConfigurationPresentation, AnAbsentKeyboardCanSavePresetsButNotEditOrWrite) {
  State state = loadedState();
  state.editor->update([](ProfileSettings& s) { s.speed = 4; });
  state.isConnected = false;
  EXPECT_TRUE(state.presetLibraryPresentation().canSave);
  EXPECT_FALSE(state.presetLibraryPresentation().canLoad);
  EXPECT_FALSE(state.lightingPresentation()->isEnabled);
  EXPECT_FALSE(state.powerPresentation()->isEnabled);
  EXPECT_FALSE(state.profileTabsPresentation().isEnabled);
  EXPECT_EQ(state.saveBarPresentation(), (SaveBarPresentation{1, false, false, false}));
}

// During a save, pending edits are draft changes that the running write does not cover. Brightness
// alone is covered; a later speed edit is not, until a queued patch includes it and the count
// becomes 2.
TEST(ConfigurationPresentation, PendingEditsDuringASaveAreThoseTheSavesDoNotReproduce) {
  State state = loadedState();
  state.editor->update([](ProfileSettings& s) { s.brightness = 4; });
  state.savingPatch = state.editor->beginSave({}, std::nullopt);
  EXPECT_EQ(state.saveBarPresentation(), (SaveBarPresentation{1, true, true, false}));
  state.editor->update([](ProfileSettings& s) { s.speed = 0; });
  EXPECT_TRUE(state.saveBarPresentation().hasPendingEdits);
  // Queued: the queued patch is what counts.
  state.queuedSave =
      ProfilePatch(state.editor->current(), {ProfileField::brightness, ProfileField::speed});
  EXPECT_FALSE(state.saveBarPresentation().hasPendingEdits);
  EXPECT_EQ(state.saveBarPresentation().dirtyCount, 2);
  // With nothing loaded, the save bar shows 0 dirty fields.
  EXPECT_EQ(State(keyboard()).saveBarPresentation(), (SaveBarPresentation{0, false, true, false}));
}

}  // namespace
}  // namespace orvane::testing::config
