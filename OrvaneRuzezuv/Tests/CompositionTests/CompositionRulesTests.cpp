/*
 * Checks the composition rules that pick folders, files and settings from environment variables,
 * in real mode and in simulation. Each test builds an isolated user home and derives environments
 * with with(). It then compares what CompositionPaths, CompositionRoot's factories,
 * DiagnosticsPlacement and makeDiagnosticsRuntime produce with expected paths under that home. An
 * unset or empty ORVANE_SIMULATION means real mode, and then the simulation-only variables change
 * nothing. Without its variables, a simulation falls back to fresh folders under TMPDIR or to
 * files under user/sim.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Composition/CompositionPaths.hpp"
#include "Composition/CompositionRoot.hpp"
#include "Composition/DiagnosticsComposition.hpp"
#include "CompositionTests/CompositionTestSupport.hpp"
#include "OrvaneAdapters/System/JsonFilePreferences.hpp"
#include "OrvaneAdapters/System/SharedAutomationPreferences.hpp"
#include "OrvaneTestSupport/FileContents.hpp"

namespace orvane {
namespace {

using testing::composition::IsolatedUser;
namespace fs = std::filesystem;

// The environment of `user` with the given changes (an empty value is set
// as empty; a value of nullopt removes the variable).
EnvironmentVariables with(
    EnvironmentVariables environment,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  // Changes are applied in order, so a later change to the same name wins over an earlier one.
  for (const auto& [name, value] : changes) {
    if (value) {
      environment[name] = *value;
    } else {
      environment.erase(name);
    }
  }
  return environment;
}

// A simulation's preferences file and the user's own, in one isolated home.
fs::path preferencesFile(const IsolatedUser& user, const std::string& domain) {
  // For example, domain com.orvane.OrvaneRuzezuv gives
  // user/config/OrvaneRuzezuv/com.orvane.OrvaneRuzezuv.json.
  return user / "config" / "OrvaneRuzezuv" / (domain + ".json");
}

TEST(CompositionPathsTest, RealModeKeepsToTheUsersDataDirectoryWhateverTheSimulationVariablesSay) {
  IsolatedUser user;
  const fs::path base = user / "data" / "OrvaneRuzezuv";
  const fs::path executableDirectory = user / "lib" / "orvane-ruzezuv";
  // Neither unset nor empty ORVANE_SIMULATION simulates, and the variables
  // that only a simulation reads change nothing then.
  for (const auto& simulation : {std::optional<std::string>(), std::optional<std::string>("")}) {
    auto environment = with(user.plain(), {{"ORVANE_SIMULATION", simulation},
                                           {"ORVANE_CUSTOM_FIRMWARE_DIR", "/elsewhere/firmware"},
                                           {"ORVANE_DIAGNOSTIC_SAVE_DIR", "/elsewhere/saved"}});
    const SharedLocations locations(environment);
    // Every derived folder hangs off base: CustomFirmware with its Definitions, Variants and
    // flash-history.json, and the Firmware cache. Real mode has no diagnostic save folder, even
    // when ORVANE_DIAGNOSTIC_SAVE_DIR is set.
    const auto paths = CompositionPaths::of(locations, environment, executableDirectory);
    EXPECT_EQ(paths.base, base);
    EXPECT_EQ(paths.customFirmware, base / "CustomFirmware");
    EXPECT_EQ(paths.userDefinitions, base / "CustomFirmware" / "Definitions");
    EXPECT_EQ(paths.firmwareCache, base / "Firmware");
    EXPECT_EQ(paths.diagnosticSaveDirectory, std::nullopt);
    EXPECT_EQ(paths.variants(), base / "CustomFirmware" / "Variants");
    EXPECT_EQ(paths.flashHistory(), base / "CustomFirmware" / "flash-history.json");
    // An installed program's definitions, as no build tree is beside it.
    EXPECT_EQ(paths.bundledDefinitions, user / "share" / "orvane-ruzezuv" / "definitions");
  }
  // In a build tree the definitions beside the binaries win.
  fs::create_directories(executableDirectory / "definitions");
  // Once a definitions folder exists beside the executable, it is chosen over the installed share
  // folder.
  const SharedLocations locations(user.plain());
  EXPECT_EQ(CompositionPaths::of(locations, user.plain(), executableDirectory).bundledDefinitions,
            executableDirectory / "definitions");
}

TEST(CompositionPathsTest, SimulationTakesItsFoldersFromTheEnvironmentOrAFreshTemporaryOne) {
  IsolatedUser user;
  const auto environment = user.simulation();
  const SharedLocations locations(environment);
  const auto paths = CompositionPaths::of(locations, environment, user / "app");
  // The simulation environment names user/sim-firmware and user/sim-saved. A simulation gets no
  // bundled or user definitions and no firmware cache.
  EXPECT_EQ(paths.customFirmware, user / "sim-firmware");
  EXPECT_EQ(paths.diagnosticSaveDirectory, user / "sim-saved");
  EXPECT_EQ(paths.bundledDefinitions, std::nullopt);
  EXPECT_EQ(paths.userDefinitions, std::nullopt);
  EXPECT_EQ(paths.firmwareCache, std::nullopt);

  // Without the variables (or with empty ones, which would name the current
  // directory): a new lab under TMPDIR at every launch, no save folder.
  for (const auto& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    const auto bare = with(environment, {{"ORVANE_CUSTOM_FIRMWARE_DIR", value},
                                         {"ORVANE_DIAGNOSTIC_SAVE_DIR", value}});
    const SharedLocations bareLocations(bare);
    const auto first = CompositionPaths::of(bareLocations, bare, user / "app");
    // Two calls with the same environment must give different folders, so each launch gets its own
    // lab.
    const auto second = CompositionPaths::of(bareLocations, bare, user / "app");
    EXPECT_EQ(first.customFirmware.parent_path(), user / "tmp");
    EXPECT_TRUE(
        first.customFirmware.filename().string().starts_with("OrvaneRuzezuv-SimulationFirmware-"));
    EXPECT_NE(first.customFirmware, second.customFirmware);
    EXPECT_EQ(first.diagnosticSaveDirectory, std::nullopt);
  }

  // A relative folder is taken from the current directory.
  const auto relative = with(environment, {{"ORVANE_CUSTOM_FIRMWARE_DIR", "lab"}});
  // The relative value is resolved against the process's current directory at the time of the
  // call.
  EXPECT_EQ(CompositionPaths::of(SharedLocations(relative), relative, user / "app").customFirmware,
            fs::current_path() / "lab");
}

TEST(CommandLineToolInstallerTest, LinksTheToolBesideTheApplicationByTheModesRules) {
  IsolatedUser user;
  const fs::path home = user / "home";
  const fs::path app = user / "app";

  struct Case {
    const char* name;
    EnvironmentVariables environment;
    fs::path installDirectory;
    std::vector<fs::path> searchDirectories;
    bool allowsAuthorization;
  };
  const auto simulation = user.simulation();
  const std::vector<Case> cases = {
      // The tool is the user's to replace, so its link stays in the user's
      // own folder; both folders are searched; authorisation may be asked.
      {"real",
       user.plain(),
       home / ".local" / "bin",
       {home / ".local" / "bin", "/usr/local/bin"},
       true},
      {"empty ORVANE_SIMULATION",
       with(simulation, {{"ORVANE_SIMULATION", ""}}),
       home / ".local" / "bin",
       {home / ".local" / "bin", "/usr/local/bin"},
       true},
      {"simulation", simulation, user / "sim-bin", {user / "sim-bin"}, false},
      {"simulation without a link folder",
       with(simulation, {{"ORVANE_CLI_INSTALL_DIR", {}}}),
       user / "sim" / "bin",
       {user / "sim" / "bin"},
       false},
  };
  // Real mode, including an empty ORVANE_SIMULATION, installs into home/.local/bin, also searches
  // /usr/local/bin, and may ask for authorisation. Simulation installs into
  // ORVANE_CLI_INSTALL_DIR, or user/sim/bin when that variable is unset. It searches only that
  // folder and never asks.
  for (const auto& c : cases) {
    const auto installer = CompositionRoot::makeCommandLineToolInstaller(
        SharedLocations(c.environment), c.environment, app);
    EXPECT_EQ(installer->installDirectory(), c.installDirectory) << c.name;
    EXPECT_EQ(installer->searchDirectories(), c.searchDirectories) << c.name;
    EXPECT_EQ(installer->allowsAuthorization(), c.allowsAuthorization) << c.name;
  }
}

TEST(CommandLineToolInstallerTest, NamesTheBundledToolOnlyWhenItIsAnExecutableFile) {
  IsolatedUser user;
  const fs::path app = user / "app";
  const auto environment = user.plain();
  const SharedLocations locations(environment);
  auto bundled = [&] {
    return CompositionRoot::makeCommandLineToolInstaller(locations, environment, app)
        ->bundledTool();
  };
  // Only an executable regular file named orvane beside the application counts. Absent, mode 0644,
  // or a directory gives nothing; mode 0755 gives its path.
  EXPECT_EQ(bundled(), std::nullopt);
  testing::writeFile(app / "orvane", "#!/bin/sh\n");
  ::chmod((app / "orvane").c_str(), 0644);
  EXPECT_EQ(bundled(), std::nullopt);
  ::chmod((app / "orvane").c_str(), 0755);
  EXPECT_EQ(bundled(), (app / "orvane").string());
  fs::remove(app / "orvane");
  fs::create_directory(app / "orvane");
  EXPECT_EQ(bundled(), std::nullopt);
}

TEST(MCPClientRegistryTest, UsesTheUsersFilesOutsideSimulationAndTheSimulationsOwnInIt) {
  IsolatedUser user;
  const auto simulation = user.simulation();
  struct Case {
    const char* name;
    EnvironmentVariables environment;
    fs::path desktop;
    fs::path code;
  };
  const std::vector<Case> cases = {
      {"real", with(user.plain(), {{"ORVANE_CLAUDE_DESKTOP_CONFIG", "/x.json"}}),
       user / "config" / "Claude" / "claude_desktop_config.json", user / "home" / ".claude.json"},
      {"empty ORVANE_SIMULATION", with(simulation, {{"ORVANE_SIMULATION", ""}}),
       user / "config" / "Claude" / "claude_desktop_config.json", user / "home" / ".claude.json"},
      {"simulation", simulation, user / "sim-claude-desktop.json", user / "sim-claude-code.json"},
      {"simulation without the variables",
       with(simulation, {{"ORVANE_CLAUDE_DESKTOP_CONFIG", {}}, {"ORVANE_CLAUDE_CODE_CONFIG", {}}}),
       user / "sim" / "Claude" / "claude_desktop_config.json", user / "sim" / "claude.json"},
  };
  // Real mode ignores the config-file variables and uses the user's config folder and home.
  // Simulation takes both files from their variables, or from files under user/sim when the
  // variables are unset.
  for (const auto& c : cases) {
    const auto registry =
        CompositionRoot::makeMCPClientRegistry(SharedLocations(c.environment), c.environment);
    EXPECT_EQ(registry->desktopConfig(), c.desktop) << c.name;
    EXPECT_EQ(registry->codeConfig(), c.code) << c.name;
  }
}

TEST(SimulationPreferencesTest, ExperimentalSwitchesArePiecesBetweenCommas) {
  // The switch is on when some comma-separated piece equals customFirmware exactly. Empty pieces
  // are skipped, and no trimming or case folding is done, so " customFirmware" and
  // "CustomFirmware" are off.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"customFirmware", true},
      {"other,customFirmware", true},
      {",,customFirmware,", true},
      {"customFirmware,other", true},
      {"", false},
      {",", false},
      {" customFirmware", false},
      {"customFirmware ", false},
      {"CustomFirmware", false},
      {"customFirmwareX", false},
      {"custom,Firmware", false},
  };
  for (const auto& [switches, expected] : cases) {
    EXPECT_EQ(CompositionRoot::experimentalCustomFirmwareSwitch(switches), expected) << switches;
  }
}

TEST(SimulationPreferencesTest, EverySimulatedLaunchStartsFromItsOwnEmptiedDomain) {
  IsolatedUser user;
  // With x,customFirmware the experimental switch is on, because the second piece matches.
  auto environment = with(user.simulation(), {{"ORVANE_EXPERIMENTAL", "x,customFirmware"}});
  const SharedLocations locations(environment);
  const fs::path simulated = preferencesFile(user, "com.orvane.OrvaneRuzezuv.simulation");
  const fs::path own = preferencesFile(user, "com.orvane.OrvaneRuzezuv");

  // What an earlier run left: the simulation's switches off, a setting; and
  // the user's own settings, which a simulation never touches.
  JsonFilePreferences earlier(user / "config" / "OrvaneRuzezuv", locations.preferencesDomain());
  // An earlier simulated run leaves mcp disabled and showBatteryInMenuBar set in the simulation
  // domain. The user's own domain has the switch written off.
  SharedAutomationPreferences(earlier).setEnabled(AutomationEntry::mcp, false);
  earlier.setValue("showBatteryInMenuBar", false);
  JsonFilePreferences(user / "config" / "OrvaneRuzezuv", "com.orvane.OrvaneRuzezuv")
      .setValue("experimentalCustomFirmware", false);
  const std::string ownBefore = testing::readFile(own);

  // Making the store empties the simulation domain and then writes only experimentalCustomFirmware
  // from ORVANE_EXPERIMENTAL. The earlier setting is gone and mcp is back to enabled. The user's
  // own file stays byte-for-byte the same.
  auto store = CompositionRoot::makeSimulationPreferences(locations, environment);
  EXPECT_EQ(store->value("experimentalCustomFirmware"), Json(true));
  EXPECT_EQ(store->value("showBatteryInMenuBar"), std::nullopt);
  EXPECT_EQ(JsonFilePreferences(user / "config" / "OrvaneRuzezuv", locations.preferencesDomain())
                .values(),
            Json({{"experimentalCustomFirmware", true}}));
  EXPECT_TRUE(SharedAutomationPreferences(earlier).isEnabled(AutomationEntry::mcp));
  EXPECT_EQ(testing::readFile(own), ownBefore);
  EXPECT_TRUE(fs::exists(simulated));

  // Without the variable the setting is written off.
  environment.erase("ORVANE_EXPERIMENTAL");
  // With the variable removed, the switch is still written, as false, instead of being left
  // absent.
  store = CompositionRoot::makeSimulationPreferences(locations, environment);
  EXPECT_EQ(store->value("experimentalCustomFirmware"), Json(false));

  // Outside simulation nothing is emptied.
  EXPECT_THROW(
      CompositionRoot::makeSimulationPreferences(SharedLocations(user.plain()), user.plain()),
      std::logic_error);
  // In real mode the factory throws logic_error, and the user's own file is left unchanged.
  EXPECT_EQ(testing::readFile(own), ownBefore);
}

TEST(DiagnosticsPlacementTest, FollowsTheModeAndTheDiagnosticsVariables) {
  IsolatedUser user;
  const fs::path base = user / "data" / "OrvaneRuzezuv";
  const auto simulation = user.simulation();
  struct Case {
    const char* name;
    EnvironmentVariables environment;
    std::optional<fs::path> directory;  // none: a fresh folder under TMPDIR
    DiagnosticMode mode;
    bool simulated;
  };
  const std::vector<Case> cases = {
      {"real", with(user.plain(), {{"ORVANE_DIAGNOSTIC_DIR", "/elsewhere"}}), base / "Diagnostics",
       DiagnosticMode::standard, false},
      {"real, detailed", with(user.plain(), {{"ORVANE_DIAGNOSTIC_MODE", "detailed"}}),
       base / "Diagnostics", DiagnosticMode::detailed, false},
      {"real, another letter case", with(user.plain(), {{"ORVANE_DIAGNOSTIC_MODE", "Detailed"}}),
       base / "Diagnostics", DiagnosticMode::standard, false},
      {"empty ORVANE_SIMULATION", with(simulation, {{"ORVANE_SIMULATION", ""}}),
       base / "Diagnostics", DiagnosticMode::standard, false},
      {"simulation", simulation, user / "sim-diagnostics", DiagnosticMode::off, true},
      {"simulation, profile", with(simulation, {{"ORVANE_DIAGNOSTIC_MODE", "profile"}}),
       user / "sim-diagnostics", DiagnosticMode::profile, true},
      {"simulation without a folder", with(simulation, {{"ORVANE_DIAGNOSTIC_DIR", {}}}),
       std::nullopt, DiagnosticMode::off, true},
  };
  // Real mode always uses base/Diagnostics and ignores ORVANE_DIAGNOSTIC_DIR. Its mode is detailed
  // only for the exact lower-case value; "Detailed" falls back to standard. Simulation defaults to
  // off and honours ORVANE_DIAGNOSTIC_MODE and ORVANE_DIAGNOSTIC_DIR. Without the folder variable
  // it gets a fresh OrvaneRuzezuv-Diagnostics- folder under TMPDIR.
  for (const auto& c : cases) {
    const auto placement = DiagnosticsPlacement::of(base, c.environment);
    if (c.directory) {
      EXPECT_EQ(placement.directory, *c.directory) << c.name;
    } else {
      EXPECT_EQ(placement.directory.parent_path(), user / "tmp") << c.name;
      EXPECT_TRUE(placement.directory.filename().string().starts_with("OrvaneRuzezuv-Diagnostics-"))
          << c.name;
    }
    EXPECT_EQ(placement.mode, c.mode) << c.name;
    EXPECT_EQ(placement.simulated, c.simulated) << c.name;
  }
}

TEST(DiagnosticsCompositionTest, RecordsTheLaunchOnlyWhileRecordingIsOn) {
  IsolatedUser user;
  const fs::path base = user / "data" / "OrvaneRuzezuv";
  // Counts the log entries whose message contains op=launch with a space on each side.
  auto launches = [](const ProcessLogRing& log) {
    int count = 0;
    for (const auto& entry : log.entries()) {
      if (entry.message.find(" op=launch ") != std::string::npos) ++count;
    }
    return count;
  };
  const auto real = makeDiagnosticsRuntime(base, user.plain(), AppVersion{"1.2.1", "5"},
                                           user.options().diagnostics);
  EXPECT_EQ(real->status().mode, DiagnosticMode::standard);
  // Real mode records in standard mode, so exactly one launch entry must reach this user's system
  // log.
  EXPECT_EQ(launches(*user.systemLog), 1);

  // A second isolated user has its own system log, so the simulated count is not mixed with the
  // real one. A simulation starts with diagnostics off and must log no launch.
  IsolatedUser other;
  const auto simulated = makeDiagnosticsRuntime(base, other.simulation(), AppVersion{"1.2.1", "5"},
                                                other.options().diagnostics);
  EXPECT_EQ(simulated->status().mode, DiagnosticMode::off);
  EXPECT_EQ(launches(*other.systemLog), 0);
}

TEST(DiagnosticsCompositionTest, ProposesTheArchiveNameOfTheUtcDate) {
  using namespace std::chrono;
  // 2026-01-02 23:30 UTC is already the 3rd east of UTC: the name keeps UTC.
  const auto date = sys_days{year{2026} / January / 2} + hours{23} + minutes{30};
  // The name is the fixed prefix, the date as YYYY-MM-DD, and .orvanediag.zip.
  EXPECT_EQ(proposedArchiveName(date), "ORVANE-诊断-2026-01-02.orvanediag.zip");
}

}  // namespace
}  // namespace orvane
