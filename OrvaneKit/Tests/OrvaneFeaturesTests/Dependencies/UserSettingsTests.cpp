/*
 * Tests the user settings: three boolean settings, each with a default, held in cells that every
 * copy shares and backed by a preferences store. The tests cover defaults and stored values that
 * are not booleans, and one change reaching every copy and the Dependencies container. They also
 * cover persistence in JSON preference files, with real and simulated domains kept apart, a store
 * that cannot write, and a symlinked preferences file. The last tests cover SharedSetting
 * observation, callbacks that re-enter, concurrent writers and settings built without a store.
 * `domainFor` and `launch` rebuild the same stack for each launch, so a later launch reads back
 * what an earlier one wrote.
 */
#include "OrvaneFeatures/Dependencies/UserSettings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneAdapters/System/JsonFilePreferences.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Dependencies/InMemoryPreferencesStore.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;

// The preferences domain the composition root gives the user settings, as
// the shared locations name it for this environment.
std::string domainFor(const EnvironmentVariables& environment) {
  // An empty environment and one with ORVANE_SIMULATION set give different domains, which the
  // persistence test asserts before relying on it.
  return SharedLocations(environment).preferencesDomain();
}

// The user settings as a launch of the application over `directory` reads
// them.
UserSettings launch(const std::filesystem::path& directory, const std::string& domain) {
  // Each call builds a new store over the directory and domain, so each test reads values back
  // through a store other than the one that wrote them.
  return UserSettings(PreferencesStore::wrapping(JsonFilePreferences(directory, domain)));
}

// The in-memory factory starts with nothing stored, so each setting reads its default: custom
// firmware off, the main window and the battery shown. The keys checked here are the names the
// values are stored under.
TEST(UserSettings, AFreshStoreReadsTheDefaults) {
  const auto settings = UserSettings::inMemory();
  EXPECT_FALSE(settings.experimentalCustomFirmware.value());
  EXPECT_TRUE(settings.showMainWindowAtLaunch.value());
  EXPECT_TRUE(settings.showBatteryInMenuBar.value());
  EXPECT_EQ(settings.experimentalCustomFirmware.key(), "experimentalCustomFirmware");
  EXPECT_EQ(settings.showMainWindowAtLaunch.key(), "showMainWindowAtLaunch");
  EXPECT_EQ(settings.showBatteryInMenuBar.key(), "showBatteryInMenuBar");
}

TEST(UserSettings, EveryHolderSeesAChangeAtOnceAndTheStoreKeepsIt) {
  auto store = std::make_shared<InMemoryPreferencesStore>();
  // The test keeps its own handle on the store so it can check what was written there.
  const UserSettings settings(store);
  // The settings window's state, the per-keyboard state and the tray each
  // keep a copy.
  SharedSetting settingsWindow = settings.experimentalCustomFirmware;
  // Copies of a SharedSetting share one cell. The EXPECT_EQ below finds them equal, while two
  // separately built settings are not equal.
  const SharedSetting keyboardPage = settingsWindow;
  const auto dependencies =
      std::make_shared<const Dependencies>(Dependencies{.userSettings = settings});

  // One write through any copy reaches the other copy, the settings inside Dependencies and the
  // store, which holds JSON true under the setting's key.
  settingsWindow.set(true);
  EXPECT_TRUE(keyboardPage.value());
  EXPECT_TRUE(dependencies->userSettings.experimentalCustomFirmware.value());
  EXPECT_EQ(store->value("experimentalCustomFirmware"), Json(true));
  EXPECT_EQ(keyboardPage, settingsWindow);
  // The other settings are untouched.
  EXPECT_EQ(store->value("showBatteryInMenuBar"), std::nullopt);
}

TEST(UserSettings, AStoredValueThatIsNotABooleanReadsAsTheDefault) {
  // Each value is stored under all three keys of a fresh store. The defaults point both ways
  // (false for custom firmware, true for the other two), so a truthy or a falsy misreading would
  // show in one of them.
  for (const Json& stored :
       {Json("true"), Json(1), Json(0), Json(nullptr), Json::object(), Json::array({true})}) {
    SCOPED_TRACE(stored.dump());
    auto store = std::make_shared<InMemoryPreferencesStore>();
    store->setValue("experimentalCustomFirmware", stored);
    store->setValue("showMainWindowAtLaunch", stored);
    store->setValue("showBatteryInMenuBar", stored);
    const UserSettings settings(store);
    EXPECT_FALSE(settings.experimentalCustomFirmware.value());
    EXPECT_TRUE(settings.showMainWindowAtLaunch.value());
    EXPECT_TRUE(settings.showBatteryInMenuBar.value());
  }
  // Real booleans that differ from the defaults are taken. This shows the fallback above is not a
  // setting that ignores the store.
  auto store = std::make_shared<InMemoryPreferencesStore>();
  store->setValue("showMainWindowAtLaunch", false);
  store->setValue("experimentalCustomFirmware", true);
  const UserSettings settings(store);
  EXPECT_FALSE(settings.showMainWindowAtLaunch.value());
  EXPECT_TRUE(settings.experimentalCustomFirmware.value());
}

TEST(UserSettings, PersistAcrossLaunchesInTheirOwnDomainApartFromSimulation) {
  TemporaryDirectory directory;
  // An empty environment names the real domain.
  const std::string real = domainFor({});
  const std::string simulated = domainFor({{"ORVANE_SIMULATION", "basic"}});
  ASSERT_NE(real, simulated);
  // Shared with the tool's automation switches, which a settings write keeps.
  JsonFilePreferences(directory.path(), real).setValue("automation.mcpEnabled", false);

  // Each launch writes a different setting in its own domain. Reading both domains back shows that
  // neither write reached the other domain.
  launch(directory.path(), simulated).experimentalCustomFirmware.set(true);
  launch(directory.path(), real).showBatteryInMenuBar.set(false);

  const auto realAgain = launch(directory.path(), real);
  EXPECT_FALSE(realAgain.experimentalCustomFirmware.value());
  EXPECT_FALSE(realAgain.showBatteryInMenuBar.value());
  const auto simulatedAgain = launch(directory.path(), simulated);
  EXPECT_TRUE(simulatedAgain.experimentalCustomFirmware.value());
  EXPECT_TRUE(simulatedAgain.showBatteryInMenuBar.value());
  // The automation key is untouched by the real domain's write, so a settings write merges into
  // the file instead of replacing it.
  EXPECT_EQ(JsonFilePreferences(directory.path(), real).value("automation.mcpEnabled"),
            Json(false));
}

TEST(UserSettings, AValueTheFileHoldsAsTextReadsAsTheDefault) {
  TemporaryDirectory directory;
  const std::string domain = domainFor({});
  // A string written straight into the file is not a boolean, so the next launch falls back to the
  // default true.
  JsonFilePreferences(directory.path(), domain).setValue("showMainWindowAtLaunch", "no");
  EXPECT_TRUE(launch(directory.path(), domain).showMainWindowAtLaunch.value());
}

TEST(UserSettings, AStoreThatCannotWriteKeepsTheChangeForThisRun) {
  TemporaryDirectory directory;
  // A file where the preferences directory should be: nothing can be written.
  testing::writeFile(directory / "blocked", "");
  // The domain's file would sit under a path that is a plain file, so every save fails.
  const auto settings = launch(directory / "blocked", domainFor({}));
  int calls = 0;
  // The callback counts notifications; the returned handle must stay alive for it to keep running.
  const auto observation = settings.showBatteryInMenuBar.observe([&](bool) { ++calls; });

  // A failed save does not throw. The cell still takes the new value and observers still hear it.
  EXPECT_NO_THROW(settings.showBatteryInMenuBar.set(false));
  EXPECT_FALSE(settings.showBatteryInMenuBar.value());
  EXPECT_EQ(calls, 1);
  // A new launch still reads the default, so nothing reached the disk.
  EXPECT_TRUE(launch(directory / "blocked", domainFor({})).showBatteryInMenuBar.value());
  // The failure is kept for the settings window to tell, with the reason.
  const std::string file = (directory / "blocked" / (domainFor({}) + ".json")).string();
  // The failure is recorded only on the setting whose save failed, and the message names the file
  // the store tried to write.
  EXPECT_EQ(settings.showBatteryInMenuBar.saveFailure(),
            "读写本地文件失败：无法写入 " + file + "：路径中有一项不是文件夹");
  EXPECT_EQ(settings.showMainWindowAtLaunch.saveFailure(), std::nullopt);

  // Once a change is stored again the failure is gone.
  std::filesystem::remove(directory / "blocked");
  // With the blocking file gone the same store can write. The successful save clears the recorded
  // failure, and observers hear this change too, making two calls.
  settings.showBatteryInMenuBar.set(true);
  EXPECT_EQ(settings.showBatteryInMenuBar.saveFailure(), std::nullopt);
  EXPECT_EQ(calls, 2);
}

TEST(UserSettings, ALinkedPreferencesFileKeepsEveryChangeAcrossLaunches) {
  TemporaryDirectory directory;
  const std::string domain = domainFor({});
  const auto target = directory / "dotfiles" / "settings.json";
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::create_directories(directory / "config");
  testing::writeFile(target, "{}");
  // The domain's file is a symlink to a file in another directory.
  std::filesystem::create_symlink(target, directory / "config" / (domain + ".json"));

  const auto settings = launch(directory / "config", domain);
  settings.showMainWindowAtLaunch.set(false);
  settings.experimentalCustomFirmware.set(true);
  // Writing through the link records no failure.
  EXPECT_EQ(settings.showMainWindowAtLaunch.saveFailure(), std::nullopt);

  const auto relaunched = launch(directory / "config", domain);
  EXPECT_FALSE(relaunched.showMainWindowAtLaunch.value());
  EXPECT_TRUE(relaunched.experimentalCustomFirmware.value());
  // After two writes and a relaunch the entry is still a link, so saving writes through it rather
  // than replacing it with a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(directory / "config" / (domain + ".json")));
}

TEST(SharedSetting, ObserversHearEveryChangeUntilTheirObservationEnds) {
  const auto setting = SharedSetting::detached("showBatteryInMenuBar", true);
  std::vector<bool> heard;
  auto observation = setting.observe([&](bool value) { heard.push_back(value); });

  setting.set(false);
  setting.set(false);  // no change, nothing to hear
  setting.set(true);
  // After cancel, later changes are no longer heard.
  observation.cancel();
  setting.set(false);
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));

  {
    // An observation that is never cancelled ends when its handle is destroyed at the end of this
    // block, so the set below adds nothing.
    const auto scoped = setting.observe([&](bool value) { heard.push_back(value); });
  }
  setting.set(true);
  EXPECT_EQ(heard.size(), 2u);
}

TEST(SharedSetting, ACallbackMayChangeTheSettingAndEndItsOwnObservation) {
  const SharedSetting setting;
  std::vector<bool> heard;
  SharedSetting::Observation observation;
  // The callback captures `observation` by reference, so it can cancel itself from inside a
  // notification.
  observation = setting.observe([&](bool value) {
    heard.push_back(value);
    if (value)
      setting.set(false);  // answers a change with another
    else
      observation.cancel();
  });

  // The first set(true) notifies true. The callback then sets false, which notifies false and
  // cancels. The second set(true) is a change from false, but no one listens any more, so heard is
  // {true, false} and the value ends true.
  setting.set(true);
  setting.set(true);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_TRUE(setting.value());
}

TEST(SharedSetting, TheStoreEndsWithTheValueTheCellEndsWith) {
  auto store = std::make_shared<InMemoryPreferencesStore>();
  const SharedSetting setting(store, "showBatteryInMenuBar", true);
  std::vector<std::thread> writers;
  // Four threads each write 200 alternating values. However the writes interleave, the store's
  // last value must equal the cell's, so each store write must follow the cell update in the same
  // order.
  for (int writer = 0; writer < 4; ++writer) {
    writers.emplace_back([&setting, writer] {
      for (int round = 0; round < 200; ++round) setting.set((round + writer) % 2 == 0);
    });
  }
  for (auto& thread : writers) thread.join();
  EXPECT_EQ(store->value("showBatteryInMenuBar"), Json(setting.value()));
}

TEST(SharedSetting, SettingsWithoutTheContainerShareNothing) {
  // Default-constructed settings each get a cell of their own, starting false.
  const SharedSetting first;
  const SharedSetting second;
  first.set(true);
  EXPECT_FALSE(second.value());
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace orvane
