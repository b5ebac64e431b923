/*
 * Tests how SharedLocations and UserDirectories turn environment variables into paths, each built
 * from a map given directly rather than from the process environment. home() adds a fixed HOME so
 * every expected path is exact. The cases cover the usual layout, base-directory fallbacks,
 * simulation with and without a data directory, the socket given by the caller, equality and
 * hashing, and the hex hash used in signal namespaces.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <unordered_set>

#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneControl/UserDirectories.hpp"

namespace orvane {
namespace {

// Copied to a string so tests can append suffixes to it.
const std::string kBundle(ControlProtocol::appBundleIdentifier);

EnvironmentVariables home(EnvironmentVariables extra = {}) {
  // emplace does not replace, so a HOME given in extra is kept.
  extra.emplace("HOME", "/home/user");
  return extra;
}

TEST(SharedLocationsTest, UsualEnvironment) {
  SharedLocations locations(home());
  EXPECT_FALSE(locations.isSimulating());
  EXPECT_EQ(locations.dataDirectory, "/home/user/.local/share/OrvaneRuzezuv");
  EXPECT_EQ(locations.socketPath(), "/home/user/.local/share/OrvaneRuzezuv/control.sock");
  EXPECT_EQ(locations.locksDirectory(), "/home/user/.local/share/OrvaneRuzezuv/Locks");
  EXPECT_EQ(locations.activityFile(),
            "/home/user/.local/share/OrvaneRuzezuv/automation-activity.json");
  EXPECT_EQ(locations.presetsDirectory(), "/home/user/.local/share/OrvaneRuzezuv/Presets");
  EXPECT_FALSE(locations.simulatedStateFile().has_value());
  // Without those variables none of the overrides is set.
  EXPECT_FALSE(locations.presetOverride || locations.stateOverride || locations.explicitSocket);
  EXPECT_EQ(locations.preferencesDomain(), kBundle);
  EXPECT_EQ(locations.signalNamespace(), kBundle);
}

TEST(SharedLocationsTest, DataHomeFollowsTheBaseDirectoryRules) {
  // An absolute data home replaces ~/.local/share as the base.
  EXPECT_EQ(SharedLocations(home({{"XDG_DATA_HOME", "/data"}})).dataDirectory,
            "/data/OrvaneRuzezuv");
  // Relative and empty values are ignored.
  EXPECT_EQ(SharedLocations(home({{"XDG_DATA_HOME", "data"}})).dataDirectory,
            "/home/user/.local/share/OrvaneRuzezuv");
  EXPECT_EQ(SharedLocations(home({{"XDG_DATA_HOME", ""}})).dataDirectory,
            "/home/user/.local/share/OrvaneRuzezuv");
}

TEST(SharedLocationsTest, EmptyVariablesCountAsUnset) {
  // Every variable set but empty must give a value equal to one built with none of them.
  SharedLocations empty(
      home({{"ORVANE_SIMULATION", ""}, {"ORVANE_DATA_DIR", ""}, {"ORVANE_CONTROL_SOCKET", ""}}));
  EXPECT_EQ(empty, SharedLocations(home()));
  EXPECT_FALSE(empty.isSimulating());
}

TEST(SharedLocationsTest, SimulationWithoutDataDirectory) {
  SharedLocations first(home({{"ORVANE_SIMULATION", "dual"}}));
  SharedLocations second(home({{"ORVANE_SIMULATION", "dual"}}));
  EXPECT_TRUE(first.isSimulating());
  EXPECT_EQ(first.simulation, "dual");
  EXPECT_EQ(first.dataDirectory.filename().string().rfind("OrvaneRuzezuv-Simulation-", 0), 0u);
  // The prefix is 25 characters, so 36 more follow; two separate constructions compare equal, so
  // that suffix comes from the environment, not from chance.
  EXPECT_EQ(first.dataDirectory.filename().string().size(), 25u + 36u);
  EXPECT_EQ(first, second);
  // Simulating without a data directory or socket variable yields no socket path.
  EXPECT_FALSE(first.socketPath().has_value());
  EXPECT_FALSE(first.simulatedStateFile().has_value());
  EXPECT_EQ(first.preferencesDomain(), kBundle + ".simulation");

  SharedLocations withSocket(home({{"ORVANE_SIMULATION", "x"},
                                   {"ORVANE_CONTROL_SOCKET", "/tmp/s.sock"},
                                   {"ORVANE_SIMULATION_STATE", "/tmp/state.bin"}}));
  EXPECT_EQ(withSocket.socketPath(), "/tmp/s.sock");
  EXPECT_EQ(withSocket.simulatedStateFile(), std::filesystem::path("/tmp/state.bin"));
}

TEST(SharedLocationsTest, SimulationWithDataDirectory) {
  SharedLocations locations(home({{"ORVANE_SIMULATION", "1"}, {"ORVANE_DATA_DIR", "/tmp/a"}}));
  EXPECT_EQ(locations.socketPath(), "/tmp/a/control.sock");
  EXPECT_EQ(locations.simulatedStateFile(), std::filesystem::path("/tmp/a/simulated-keyboard.bin"));
  EXPECT_EQ(locations.presetsDirectory(), "/tmp/a/Presets");
  EXPECT_EQ(locations.preferencesDomain(), kBundle + ".simulation");
  // The suffix is the hash of the normalised data directory, so different spellings of /tmp/a
  // share a namespace.
  EXPECT_EQ(locations.signalNamespace(),
            kBundle + ".simulation." + SharedLocations::fnv1aHex("/tmp/a"));

  // A trailing slash, "." and ".." segments are all normalised away before hashing.
  for (const char* spelling : {"/tmp/a/", "/tmp/./a", "/tmp/b/../a/"}) {
    SharedLocations other(home({{"ORVANE_SIMULATION", "1"}, {"ORVANE_DATA_DIR", spelling}}));
    EXPECT_EQ(other.signalNamespace(), locations.signalNamespace()) << spelling;
  }
  SharedLocations elsewhere(home({{"ORVANE_SIMULATION", "1"}, {"ORVANE_DATA_DIR", "/tmp/b"}}));
  EXPECT_NE(elsewhere.signalNamespace(), locations.signalNamespace());

  SharedLocations overridden(home({{"ORVANE_SIMULATION", "1"},
                                   {"ORVANE_DATA_DIR", "/tmp/a"},
                                   {"ORVANE_PRESET_DIR", "/tmp/p"}}));
  EXPECT_EQ(overridden.presetsDirectory(), "/tmp/p");
}

TEST(SharedLocationsTest, SimulationVariablesMoveNothingOutsideSimulation) {
  SharedLocations locations(home({{"ORVANE_DATA_DIR", "/tmp/a"},
                                  {"ORVANE_PRESET_DIR", "/tmp/p"},
                                  {"ORVANE_SIMULATION_STATE", "/tmp/s"}}));
  SharedLocations plain(home());
  // The data directory is still recorded as configured, so the two values compare unequal though
  // their paths match.
  EXPECT_TRUE(locations.configuredDataDirectory);
  EXPECT_EQ(locations.dataDirectory, plain.dataDirectory);
  EXPECT_EQ(locations.socketPath(), plain.socketPath());
  EXPECT_EQ(locations.presetsDirectory(), plain.presetsDirectory());
  EXPECT_FALSE(locations.presetOverride || locations.stateOverride);
  EXPECT_NE(locations, plain);
}

TEST(SharedLocationsTest, CallersSocketWins) {
  EXPECT_EQ(
      SharedLocations(home({{"ORVANE_CONTROL_SOCKET", "/env.sock"}}), "/arg.sock").socketPath(),
      "/arg.sock");
  // The caller's socket wins over both the variable and simulation.
  EXPECT_EQ(SharedLocations(home({{"ORVANE_SIMULATION", "1"}}), "/arg.sock").socketPath(),
            "/arg.sock");
  // Passed unchanged, even when empty.
  EXPECT_EQ(SharedLocations(home({{"ORVANE_CONTROL_SOCKET", "/env.sock"}}), "").socketPath(), "");
}

TEST(SharedLocationsTest, RelativeDirectoriesAreTakenFromTheCurrentDirectory) {
  SharedLocations locations(home({{"ORVANE_SIMULATION", "1"}, {"ORVANE_DATA_DIR", "rel"}}));
  // A relative data directory is made absolute against the current working directory.
  EXPECT_EQ(locations.dataDirectory, std::filesystem::current_path() / "rel");
}

TEST(SharedLocationsTest, HashFollowsEquality) {
  // Two equal values land in one bucket entry; the configured /x differs, giving two entries.
  std::unordered_set<SharedLocations> set;
  set.insert(SharedLocations(home()));
  set.insert(SharedLocations(home()));
  set.insert(SharedLocations(home({{"ORVANE_DATA_DIR", "/x"}})));
  EXPECT_EQ(set.size(), 2u);
}

TEST(SharedLocationsTest, Fnv1aHex) {
  // The output is 16 lowercase hex digits, the 64-bit hash.
  EXPECT_EQ(SharedLocations::fnv1aHex(""), "cbf29ce484222325");
  EXPECT_EQ(SharedLocations::fnv1aHex("a"), "af63dc4c8601ec8c");
}

TEST(UserDirectoriesTest, SignalsPreferencesAndData) {
  // The real locations take their data home from XDG_DATA_HOME; HOME is not set.
  const SharedLocations real(EnvironmentVariables{{"XDG_DATA_HOME", "/d"}});
  const SharedLocations simulated(
      EnvironmentVariables{{"ORVANE_SIMULATION", "x"}, {"ORVANE_DATA_DIR", "/sim"}});
  struct Case {
    std::string name;
    const SharedLocations& locations;
    EnvironmentVariables environment;
    std::string signals;
  };
  // Signals go under an absolute runtime directory, else under the data directory; in simulation
  // they stay in the simulation's data directory whatever the runtime directory.
  const Case cases[] = {
      {"runtime directory",
       real,
       {{"XDG_RUNTIME_DIR", "/run/user/7"}},
       "/run/user/7/OrvaneRuzezuv/signals"},
      {"no runtime directory", real, {}, "/d/OrvaneRuzezuv/signals"},
      {"relative runtime directory",
       real,
       {{"XDG_RUNTIME_DIR", "run"}},
       "/d/OrvaneRuzezuv/signals"},
      {"simulation keeps to its data directory",
       simulated,
       {{"XDG_RUNTIME_DIR", "/run/user/7"}},
       "/sim/signals"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserDirectories::signals(c.locations, c.environment).string(), c.signals) << c.name;
  }
  // An absolute config home wins; a relative one falls back to HOME/.config.
  EXPECT_EQ(UserDirectories::preferences({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}).string(),
            "/c/OrvaneRuzezuv");
  EXPECT_EQ(UserDirectories::preferences({{"HOME", "/h"}}).string(), "/h/.config/OrvaneRuzezuv");
  EXPECT_EQ(UserDirectories::preferences({{"XDG_CONFIG_HOME", "c"}, {"HOME", "/h"}}).string(),
            "/h/.config/OrvaneRuzezuv");
  EXPECT_EQ(UserDirectories::configHome({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}}).string(),
            "/c");
  // An empty config home also falls back to HOME/.config.
  EXPECT_EQ(UserDirectories::configHome({{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}).string(),
            "/h/.config");
  // The application's own data stays in the user's data directory in
  // simulation, wherever the shared locations move.
  const EnvironmentVariables simulation{
      {"ORVANE_SIMULATION", "x"}, {"ORVANE_DATA_DIR", "/sim"}, {"HOME", "/h"}};
  EXPECT_EQ(UserDirectories::data(simulation).string(), "/h/.local/share/OrvaneRuzezuv");
  EXPECT_EQ(SharedLocations(simulation).dataDirectory.string(), "/sim");
}

TEST(ControlProtocolTest, SocketPathFromEnvironment) {
  // A socket path from the variable is passed through unexpanded, tilde included; an empty one
  // counts as unset.
  EXPECT_EQ(ControlProtocol::socketPath(home({{"ORVANE_CONTROL_SOCKET", "~/x.sock"}})), "~/x.sock");
  EXPECT_EQ(ControlProtocol::socketPath(home({{"ORVANE_CONTROL_SOCKET", ""}})),
            "/home/user/.local/share/OrvaneRuzezuv/control.sock");
}

}  // namespace
}  // namespace orvane
