// The preset library: reading, saving, applying, deleting, importing and
// exporting presets, and the banners that report them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Configuration/ConfigurationTestSupport.hpp"
#include "OrvaneFeatures/Support/DateText.hpp"

namespace orvane::testing::config {
namespace {

using List = std::vector<ProfilePreset>;

const std::chrono::sys_seconds kNow{std::chrono::seconds{1767323045}};  // 2026-01-02T03:04:05Z

class PresetLibraryTest : public ConfigurationTest {
 protected:
  // Pins the clock, so a preset saved without a name gets a predictable dated name.
  PresetLibraryTest() {
    dependencies.now = [] { return kNow; };
    // The shared counter starts at 10, so the first save in a test returns id byte 10, the next
    // 11, and so on; each call is logged by name.
    dependencies.presetClient.save = [log = calls, next = std::make_shared<std::atomic<int>>(10)](
                                         const std::string& name, const ProfileSettings& values,
                                         const KeyboardSummary& summary) {
      log->add("save " + name);
      return preset(name, summary.id.productID, values, static_cast<std::uint8_t>((*next)++));
    };
  }

  // Defaults to loadedState(), so a test can start from a read configuration with a ready preset
  // list.
  static State withPresets(List list, State state = loadedState()) {
    state.presets = Presets::loaded(std::move(list));
    return state;
  }
  // Profile 0 as configuration() stores it: settings() with brightness 1.
  static ProfileSettings stored() { return configuration().profile(0)->settings(); }
};

TEST_F(PresetLibraryTest, SavingTrimsTheNameOrNamesThePresetByItsDate) {
  TestStore<CF> store(withPresets({}), feature(), options());
  store.send(BindingAction<State>::set(&State::presetName, std::string("  夜间  \n")),
             [](State& s) { s.presetName = "  夜间  \n"; });
  store.send(CF::SavePresetTapped{});
  // On success the name field clears, the trimmed name is used, and the new preset gets id byte
  // 10.
  store.receive<CF::PresetSaved>([](State& s) {
    s.presetName.clear();
    s.presets = Presets::loaded({preset("夜间", kTarok75, stored(), 10)});
    s.banner = CF::Banner{"已保存预设「夜间」", false};
  });
  store.send(BindingAction<State>::set(&State::presetName, std::string(" \t")),
             [](State& s) { s.presetName = " \t"; });
  // A name of only whitespace trims to empty, so the preset is named after kNow. It is the second
  // save, so it gets byte 11 and lands before the first.
  const std::string dated = "预设 " + DateText::numericDateTime(kNow);
  store.send(CF::SavePresetTapped{});
  store.receive<CF::PresetSaved>([&](State& s) {
    s.presetName.clear();
    s.presets = Presets::loaded(
        {preset(dated, kTarok75, stored(), 11), preset("夜间", kTarok75, stored(), 10)});
    s.banner = CF::Banner{"已保存预设「" + dated + "」", false};
  });
  store.finish();
  // The stub received the trimmed names, not the raw input.
  EXPECT_EQ(calls->take(), (std::vector<std::string>{"save 夜间", "save " + dated}));
}

// Sets TZ and calls tzset so the formatters see the new zone. The previous value, or its absence,
// is restored at the end so later tests see the environment they started with.
TEST(DateText, NamesDatesInTheLocalTimeZone) {
  const char* saved = std::getenv("TZ");
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(DateText::numericDateTime(kNow), "2026/1/2 03:04");
  EXPECT_EQ(DateText::abbreviatedDateTime(kNow), "2026年1月2日 03:04");
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  // Shanghai is eight hours ahead of UTC, so 03:04 becomes 11:04 on the same day.
  EXPECT_EQ(DateText::numericDateTime(kNow), "2026/1/2 11:04");
  if (previous) {
    ::setenv("TZ", previous->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// When save throws, the typed name stays and the list stays loaded and empty; only an error banner
// is added.
TEST_F(PresetLibraryTest, AFailedSaveKeepsTheName) {
  dependencies.presetClient.save = [](const std::string&, const ProfileSettings&,
                                      const KeyboardSummary&) -> ProfilePreset {
    throw OrvaneError::storage("磁盘已满");
  };
  State state = withPresets({});
  state.presetName = "夜间";
  TestStore<CF> store(state, feature(), options());
  store.send(CF::SavePresetTapped{});
  // A failed save still arrives as PresetSaved.
  store.receive<CF::PresetSaved>([](State& s) {
    s.banner = CF::Banner{Error(OrvaneError::storage("磁盘已满")).userFacingMessage(), true};
  });
}

TEST_F(PresetLibraryTest, APresetSavedWhileTheListLoadsStaysWhenTheListArrives) {
  const ProfilePreset older = preset("旧预设", kTarok75, settings(), 1);
  dependencies.presetClient.presets = [older] { return List{older}; };
  TestStore<CF> store(loadedState(), feature(), options());
  // The save is answered before the list read, which starts right after it.
  store.send(CF::SavePresetTapped{});
  // The serial executor runs the save before the list read, because the save was started first.
  store.send(CF::Task{}, [](State& s) { s.presets = Presets::loading(); });
  const ProfilePreset saved =
      preset("预设 " + DateText::numericDateTime(kNow), kTarok75, stored(), 10);
  store.receive<CF::PresetSaved>([&](State& s) {
    s.presets = Presets::loaded({saved});
    s.banner = CF::Banner{"已保存预设「" + saved.name + "」", false};
  });
  // The list that arrives is merged with the preset saved meanwhile: the saved one first, then the
  // stored older one.
  store.receive<CF::PresetsLoaded>([&](State& s) { s.presets = Presets::loaded({saved, older}); });
}

// The incoming preset shares a's id (byte 10), so a is removed and the new one goes in front: {b,
// a} becomes {A2, b}.
TEST_F(PresetLibraryTest, ASavedPresetTakesTheFrontAndReplacesOneWithItsIdentifier) {
  const ProfilePreset a = preset("A", kTarok75, settings(), 10);
  const ProfilePreset b = preset("B", kTarok75, settings(), 2);
  TestStore<CF> store(withPresets({b, a}), feature(), options());
  ProfilePreset renamed = a;
  renamed.name = "A2";
  store.send(CF::PresetSaved{renamed}, [&](State& s) {
    s.presets = Presets::loaded({renamed, b});
    s.banner = CF::Banner{"已保存预设「A2」", false};
  });
  store.send(CF::DismissBanner{}, [](State& s) { s.banner.reset(); });
}

TEST_F(PresetLibraryTest, ApplyingAPresetFillsOnlyTheDraftWithTheFieldsTheModelTakes) {
  ProfileSettings values = settings();
  values.brightness = 4;
  values.speed = 0;
  values.sleepSeconds = 60;
  values.color = LEDColor{1, 2, 3};
  values.effect = 0x30;  // no model lists it
  const ProfilePreset odd = preset("奇特", std::nullopt, values, 1);
  // The default model takes every field of the preset except the unlisted effect, so expected is
  // stored() with brightness, speed, sleep and colour replaced.
  ProfileSettings expected = stored();
  expected.brightness = 4;
  expected.speed = 0;
  expected.sleepSeconds = 60;
  expected.color = LEDColor{1, 2, 3};
  TestStore<CF> store(withPresets({odd}), feature(), options());
  // Only the draft changes. The base stays as stored, so the copied fields show up as edits.
  store.send(CF::LoadPresetTapped{odd.id}, [&](State& s) {
    s.editor->setDraft(expected);
    s.banner = CF::Banner{"已载入预设「奇特」，点击「写入键盘」后生效", false};
  });
  // The unlisted effect was dropped, so the current effect is still the stored one.
  EXPECT_EQ(store.state().editor->current().effect, stored().effect);

  // A wired model without sleep timers keeps its timers; a preset without a
  // product ID fits it too.
  const auto wiredConfiguration = KeyboardConfiguration::decode(0, {block(0, settings())});
  // kWiredRGB has no sleep timers, so the draft takes the preset's brightness, speed and colour
  // but keeps settings()' sleepSeconds and its effect.
  TestStore<CF> wired(withPresets({odd}, loadedState(wiredConfiguration, keyboard(kWiredRGB))),
                      feature(), options());
  wired.send(CF::LoadPresetTapped{odd.id}, [&](State& s) {
    ProfileSettings draft = values;
    draft.effect = settings().effect;
    draft.sleepSeconds = settings().sleepSeconds;
    s.editor->setDraft(draft);
    s.banner = CF::Banner{"已载入预设「奇特」，点击「写入键盘」后生效", false};
  });
}

// The preset belongs to kWiredRGB while the keyboard is kTarok75. The earlier speed edit stays in
// the draft, because the expected change sets only the banner.
TEST_F(PresetLibraryTest, APresetOfAnotherModelIsRefusedAndTheDraftIsUntouched) {
  const ProfilePreset foreign = preset("别的键盘", kWiredRGB, settings(), 1);
  State state = withPresets({foreign});
  state.editor->update([](ProfileSettings& s) { s.speed = 4; });
  TestStore<CF> store(state, feature(), options());
  store.send(CF::LoadPresetTapped{foreign.id}, [](State& s) {
    s.banner = CF::Banner{"预设「别的键盘」来自其他型号，无法载入", true};
  });
}

TEST_F(PresetLibraryTest, APresetEqualToTheStoredProfileSaysSoUnlessOtherEditsRemain) {
  const ProfilePreset same = preset("相同", kTarok75, stored(), 1);
  TestStore<CF> store(withPresets({same}), feature(), options());
  // With no other edits, loading a preset equal to the stored profile leaves the editor as it was
  // and reports that nothing differs.
  store.send(CF::LoadPresetTapped{same.id}, [](State& s) {
    s.banner = CF::Banner{"预设「相同」与当前配置相同", false};
  });

  // Edits in fields the preset does not cover (a model without sleep timers)
  // stay, so the editor still has edits.
  const auto wiredConfiguration = KeyboardConfiguration::decode(0, {block(0, settings())});
  State state = withPresets({preset("相同", std::nullopt, settings(), 1)},
                            loadedState(wiredConfiguration, keyboard(kWiredRGB)));
  // This sleep edit is in a field the wired model's preset does not carry, so it survives the load
  // and the banner reports a load instead of a match.
  state.editor->update([](ProfileSettings& s) { s.sleepSeconds = 60; });
  TestStore<CF> wired(state, feature(), options());
  wired.send(CF::LoadPresetTapped{state.presets.value()->front().id}, [](State& s) {
    s.banner = CF::Banner{"已载入预设「相同」，点击「写入键盘」后生效", false};
  });
}

TEST_F(PresetLibraryTest, NothingIsAppliedWhileTheEditorCannotBeEdited) {
  const ProfilePreset any = preset("任意", std::nullopt, settings(), 1);
  State away = withPresets({any});
  away.isConnected = false;
  State unshown = withPresets({any}, State(keyboard()));
  // Three states: disconnected, no configuration read, and ready. An unknown id changes nothing in
  // any of them. A listed preset is tried only where canEdit() is false, and must also change
  // nothing.
  for (const State& state : {away, unshown, withPresets({any}, loadedState())}) {
    TestStore<CF> store(state, feature(), options());
    store.send(CF::LoadPresetTapped{preset("不在列表", std::nullopt, settings(), 9).id});
    if (state.canEdit()) continue;
    store.send(CF::LoadPresetTapped{any.id});
  }
}

TEST_F(PresetLibraryTest, DeletingAsksFirstAndRemovesThePresetOnlyOnceItIsGone) {
  const ProfilePreset a = preset("A", kTarok75, settings(), 1);
  const ProfilePreset b = preset("B", kTarok75, settings(), 2);
  bool fail = false;
  // fail is captured by reference, so the same stub succeeds first and throws once the test flips
  // it.
  dependencies.presetClient.deletePreset = [log = calls, &fail](const UUID& id) {
    log->add("delete " + id.description());
    if (fail) throw OrvaneError::storage("只读文件系统");
  };
  TestStore<CF> store(withPresets({a, b}), feature(), options());
  store.send(CF::DeletePresetTapped{a.id}, [&](State& s) { s.alert = CF::deleteAlert(a); });
  EXPECT_EQ(store.state().alert->title, "删除预设「A」？");
  // Cancelling only clears the alert; no delete call is made.
  store.send(CF::Alert{AlertDismissed{}}, [](State& s) { s.alert.reset(); });  // "取消"
  store.send(CF::DeletePresetTapped{a.id}, [&](State& s) { s.alert = CF::deleteAlert(a); });
  store.send(CF::Alert{CF::AlertAction{CF::ConfirmDelete{a.id}}},
             [](State& s) { s.alert.reset(); });
  // The entry is removed only when PresetDeleted arrives, not when the deletion is confirmed.
  store.receive<CF::PresetDeleted>([&](State& s) { s.presets = Presets::loaded({b}); });
  store.finish();
  fail = true;
  store.send(CF::DeletePresetTapped{b.id}, [&](State& s) { s.alert = CF::deleteAlert(b); });
  store.send(CF::Alert{CF::AlertAction{CF::ConfirmDelete{b.id}}},
             [](State& s) { s.alert.reset(); });
  // On failure b stays listed and only an error banner appears.
  store.receive<CF::PresetDeleted>([](State& s) {
    s.banner = CF::Banner{
        "删除失败：" + Error(OrvaneError::storage("只读文件系统")).userFacingMessage(), true};
  });
  store.finish();
  // Two deletions reached the stub; the cancelled first request made none.
  EXPECT_EQ(calls->take().size(), 2u);
}

TEST_F(PresetLibraryTest, ImportingPutsTheImportedPresetFirstOrReportsWhy) {
  const ProfilePreset existing = preset("已有", kTarok75, settings(), 1);
  const ProfilePreset imported = preset("导入的", std::nullopt, settings(), 2);
  // Throws a format error for a file named bad.json and returns imported for any other file.
  dependencies.presetClient.importFile = [imported](const std::filesystem::path& file) {
    if (file.filename() == "bad.json") throw OrvaneError::presetFormat("无法解析预设文件");
    return imported;
  };
  TestStore<CF> store(withPresets({existing}), feature(), options());
  store.send(CF::ImportTapped{}, [](State& s) { s.isImporting = true; });
  // Dismissing the panel goes through the binding and just clears the flag.
  store.send(BindingAction<State>::set(&State::isImporting, false),
             [](State& s) { s.isImporting = false; });
  store.send(CF::ImportFileSelected{std::filesystem::path("/tmp/preset.orvaneprofile")});
  // The import result arrives as an effect, and imported goes in front of existing.
  store.receive<CF::PresetImported>([&](State& s) {
    s.presets = Presets::loaded({imported, existing});
    s.banner = CF::Banner{"已导入预设「导入的」", false};
  });
  store.send(CF::ImportFileSelected{std::filesystem::path("/tmp/bad.json")});
  store.receive<CF::PresetImported>([](State& s) {
    s.banner = CF::Banner{"预设格式错误：无法解析预设文件", true};
  });
  const Error panel(OrvaneError::accessDenied());
  // A panel error is reported within the send itself, with no effect and no PresetImported to
  // receive.
  store.send(CF::ImportFileSelected{panel}, [&](State& s) {
    s.banner = CF::Banner{"导入失败：" + panel.userFacingMessage(), true};
  });
}

TEST_F(PresetLibraryTest, ExportingHandsThePresetToThePanelAndReportsTheFileName) {
  const ProfilePreset a = preset("A", kTarok75, settings(), 1);
  TestStore<CF> store(withPresets({a}), feature(), options());
  // An id not in the list is ignored, leaving the state unchanged.
  store.send(CF::ExportTapped{preset("不在列表", kTarok75, settings(), 9).id});
  store.send(CF::ExportTapped{a.id}, [&](State& s) { s.exportingPreset = a; });
  store.send(CF::ExportFinished{std::filesystem::path("/home/user/导出/A.orvaneprofile")},
             [](State& s) {
               s.exportingPreset.reset();
               // Only the file name, not its directory, appears in the banner.
               s.banner = CF::Banner{"已导出到 A.orvaneprofile", false};
             });
  store.send(CF::ExportTapped{a.id}, [&](State& s) { s.exportingPreset = a; });
  const Error denied(OrvaneError::storage("Permission denied"));
  store.send(CF::ExportFinished{denied}, [&](State& s) {
    s.exportingPreset.reset();
    s.banner = CF::Banner{"导出失败：" + denied.userFacingMessage(), true};
  });
}

TEST_F(PresetLibraryTest, AfterAFailedListReadOnlySavingAndImportingChangeTheList) {
  dependencies.presetClient.presets = []() -> List { throw OrvaneError::storage("无法读取"); };
  dependencies.presetClient.importFile = [](const std::filesystem::path&) {
    return preset("导入的", std::nullopt, settings(), 3);
  };
  TestStore<CF> store(loadedState(), feature(), options());
  // The configuration is loaded, so only the list is read.
  store.send(CF::Task{}, [](State& s) { s.presets = Presets::loading(); });
  const std::string reason = Error(OrvaneError::storage("无法读取")).userFacingMessage();
  // The read error's user-facing message becomes the failed state.
  store.receive<CF::PresetsLoaded>([&](State& s) { s.presets = Presets::failed(reason); });
  store.send(CF::Task{});  // a failed read is not repeated
  const UUID someID = preset("x", std::nullopt, settings(), 10).id;
  // With no loaded list, delete, load and export do nothing.
  store.send(CF::DeletePresetTapped{someID});
  store.send(CF::LoadPresetTapped{someID});
  store.send(CF::ExportTapped{someID});
  store.send(CF::ImportFileSelected{std::filesystem::path("/tmp/x.orvaneprofile")});
  // Importing still works and replaces the failed list with one holding just the import.
  store.receive<CF::PresetImported>([](State& s) {
    s.presets = Presets::loaded({preset("导入的", std::nullopt, settings(), 3)});
    s.banner = CF::Banner{"已导入预设「导入的」", false};
  });
}

}  // namespace
}  // namespace orvane::testing::config
