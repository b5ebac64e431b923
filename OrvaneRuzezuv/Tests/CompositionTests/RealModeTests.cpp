/*
 * Builds the composition root outside simulation, over an isolated user's folders, and checks that
 * each live dependency it installs uses the user's real places: the control socket and
 * custom-firmware definitions under the data folder, the settings file and autostart entry under
 * the config folder, and the presets folder. The fixture installs the dependencies once, in its
 * constructor. The hooks it passes only count their calls, so tests can tell how often the
 * access-settings and preset-refresh hooks fire. Tests then drive the dependencies directly and
 * read the results back through the user's paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Composition/AutostartLoginItem.hpp"
#include "Composition/CompositionRoot.hpp"
#include "CompositionTests/CompositionTestSupport.hpp"
#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane {
namespace {

using testing::composition::IsolatedUser;
namespace fs = std::filesystem;

// A root outside simulation, over the machine's hidraw nodes (none of the
// maker's are attached where the tests run) and an isolated user's folders.
class RealModeTest : public ::testing::Test {
 protected:
  RealModeTest() {
    // This runs in the constructor body, after every member is built, so `dependencies` and both
    // counters exist by the time the hooks capture `this`.
    root.installLiveDependencies(dependencies, nullptr,
                                 ApplicationHooks{
                                     .chooseArchiveDestination = {},
                                     .suppressAppKeyEvents = {},
                                     .openAccessSettings = [this] { ++accessSettingsShown; },
                                     .presetsChanged = [this] { ++presetRefreshes; },
                                 });
  }

  // Declared before `root` because `root`'s initializer reads the user's environment and options,
  // and members are built in declaration order.
  IsolatedUser user;
  CompositionRoot root = CompositionRoot::live(user.plain(), user.options());
  Dependencies dependencies;
  // Bumped only by the `openAccessSettings` hook, so it counts how often the key tester asked for
  // the access settings.
  int accessSettingsShown = 0;
  // Bumped once per `presetsChanged` call; the preset test checks it step by step, 1 through 4.
  int presetRefreshes = 0;
};

TEST_F(RealModeTest, BuildsTheRealStackOverTheUsersOwnFolders) {
  // Outside simulation there is no simulation object and no diagnostic save directory.
  EXPECT_EQ(root.simulation(), nullptr);
  EXPECT_EQ(root.diagnosticSaveDirectory(), std::nullopt);
  const fs::path data = user / "data" / "OrvaneRuzezuv";
  ASSERT_NE(root.controlServer(), nullptr);
  // The socket lies directly in the data folder, `user/data/OrvaneRuzezuv`.
  EXPECT_EQ(root.controlServer()->path(), (data / "control.sock").string());

  // `start()` brings up the listener that the client pings below. `stop()` must remove the socket
  // file, which the last check confirms.
  root.start();
  EXPECT_EQ(root.entries()->endpoint(),
            ControlEndpointStatus::listening((data / "control.sock").string()));
  ControlClient client((data / "control.sock").string(), std::chrono::seconds(5));
  EXPECT_TRUE(client.request(ControlMethod::ping).ok);
  root.stop();
  EXPECT_FALSE(fs::exists(data / "control.sock"));

  // Our builds name no official catalog: it says so instead of failing
  // somewhere on the network.
  EXPECT_EQ(testing::thrownError<OrvaneError>(
                [&] { dependencies.firmwareClient.latestRelease(KeyboardModel::tarok75()); }),
            OrvaneError::network(CompositionRoot::kNoCatalogText));
  // No definitions installed and none of the user's: an empty lab.
  EXPECT_TRUE(dependencies.customFirmwareClient.loadDefinitions().definitions.empty());
  // The folder the lab names is the one it reads, under XDG_DATA_HOME.
  const fs::path definitions = data / "CustomFirmware" / "Definitions";
  // This is the same folder `loadDefinitions` reads: writing one file there takes the count from 0
  // to 1.
  EXPECT_EQ(dependencies.customFirmwareClient.definitionsFolder, definitions);
  const auto example = SimulatedCustomFirmware::definitionData();
  fs::create_directories(definitions);
  // The definition bytes are viewed as characters through a `string_view`, so `writeFile` gets
  // them without building a string first.
  testing::writeFile(
      definitions / "EXAMPLE.orvanefw",
      std::string_view(reinterpret_cast<const char*>(example.data()), example.size()));
  EXPECT_EQ(dependencies.customFirmwareClient.loadDefinitions().definitions.size(), 1u);
  // No matching hidraw node is attached, so the live keyboard list is empty.
  EXPECT_TRUE(dependencies.keyboardClient.keyboards().empty());
}

TEST(EmptySimulationTest, AnEmptyOrvaneSimulationRunsTheRealStack) {
  IsolatedUser user;
  auto environment = user.simulation();
  // A variable that is present but empty still counts as no simulation: the checks below see no
  // simulation object and no hub.
  environment["ORVANE_SIMULATION"] = "";
  const auto root = CompositionRoot::live(environment, user.options());
  EXPECT_EQ(root.simulation(), nullptr);
  EXPECT_EQ(root.stack()->hub(), nullptr);
  EXPECT_EQ(root.diagnosticSaveDirectory(), std::nullopt);
  EXPECT_EQ(root.paths().customFirmware, user / "data" / "OrvaneRuzezuv" / "CustomFirmware");
  ASSERT_NE(root.controlServer(), nullptr);
  EXPECT_EQ(root.controlServer()->path(),
            (user / "data" / "OrvaneRuzezuv" / "control.sock").string());
  EXPECT_EQ(root.locations().preferencesDomain(), "com.orvane.OrvaneRuzezuv");
}

TEST_F(RealModeTest, TheUsersSettingsLoginItemAndPresetsAreTheRealOnes) {
  // Setting a value writes the JSON file at once. The check only looks for the key's name in the
  // file's text.
  dependencies.userSettings.showMainWindowAtLaunch.set(false);
  EXPECT_NE(testing::readFile(user / "config" / "OrvaneRuzezuv" / "com.orvane.OrvaneRuzezuv.json")
                .find("showMainWindowAtLaunch"),
            std::string::npos);

  // Enabling creates the desktop entry under `config/autostart` with the text `desktopEntry` gives
  // for `user/app/OrvaneRuzezuv`. Disabling makes `isEnabled` false again.
  EXPECT_FALSE(dependencies.loginItemClient.isEnabled());
  dependencies.loginItemClient.setEnabled(true);
  EXPECT_TRUE(dependencies.loginItemClient.isEnabled());
  EXPECT_EQ(testing::readFile(user / "config" / "autostart" / "com.orvane.OrvaneRuzezuv.desktop"),
            AutostartLoginItem::desktopEntry(user / "app" / "OrvaneRuzezuv"));
  dependencies.loginItemClient.setEnabled(false);
  EXPECT_FALSE(dependencies.loginItemClient.isEnabled());

  // Every change of the presets is announced once, also one that failed.
  KeyboardSummary keyboard;
  keyboard.id = SimulatedKeyboardHub::primaryKeyboardID;
  // Each preset call below raises `presetRefreshes` by one, whether it succeeds or throws. The
  // save gives 1 and the delete 2; importing a missing file gives 3, and saving a blank name gives
  // 4.
  const auto preset = dependencies.presetClient.save("日常", ProfileSettings{}, keyboard);
  EXPECT_EQ(presetRefreshes, 1);
  EXPECT_TRUE(fs::exists(user / "data" / "OrvaneRuzezuv" / "Presets"));
  dependencies.presetClient.deletePreset(preset.id);
  EXPECT_EQ(presetRefreshes, 2);
  EXPECT_THROW(dependencies.presetClient.importFile(user / "missing.orvanepreset"), OrvaneError);
  EXPECT_EQ(presetRefreshes, 3);
  EXPECT_THROW(dependencies.presetClient.save("  ", ProfileSettings{}, keyboard), OrvaneError);
  EXPECT_EQ(presetRefreshes, 4);

  // The key tester's request reaches the fixture's `openAccessSettings` hook.
  dependencies.keyTestClient.openAccessSettings();
  EXPECT_EQ(accessSettingsShown, 1);
}

TEST_F(RealModeTest, ASettingThatCannotBeSavedIsLoggedAndKeptForTheWindowToTell) {
  // A link that leads nowhere: followed, it would create a file elsewhere.
  const fs::path file = user / "config" / "OrvaneRuzezuv" / "com.orvane.OrvaneRuzezuv.json";
  fs::create_directories(file.parent_path());
  // The link's target folder does not exist, so writing through the link cannot succeed. The final
  // check that `gone` is still absent shows the link was not followed.
  fs::create_symlink(user / "gone" / "settings.json", file);

  dependencies.userSettings.showBatteryInMenuBar.set(false);
  // `reason` embeds the settings file's path. The check below expects it both in the message kept
  // by `saveFailure` and in the log line, where it is wrapped in `storage(...)`.
  const std::string reason = "无法写入 " + file.string() + "：文件或文件夹不存在";
  EXPECT_EQ(dependencies.userSettings.showBatteryInMenuBar.saveFailure(),
            "读写本地文件失败：" + reason);
  EXPECT_EQ(testing::composition::messages(*user.systemLog, "settings"),
            (std::vector<std::string>{"setting showBatteryInMenuBar not saved: storage(" + reason +
                                      ")"}));
  EXPECT_FALSE(fs::exists(user / "gone"));
}

}  // namespace
}  // namespace orvane
