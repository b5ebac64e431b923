#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneStack/SharedFileStores.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;

// Every file in and below `directory`, relative to it.
std::vector<std::string> filesBelow(const std::filesystem::path& directory) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) {
      files.push_back(std::filesystem::relative(entry.path(), directory).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void useEveryStore(const SharedFileStores& stores) {
  stores.lock->acquire(KeyboardID{0x046A, 0x01E2, 0x03100000}, DeviceLockPurpose::session, {})
      ->release();
  stores.signals->post(CrossProcessSignal::configurationChanged);
  stores.activity->record(AutomationCall{AutomationEntry::mcp, "status", true,
                                         AutomationRoute::direct,
                                         std::chrono::system_clock::now()});
  stores.automationPreferences->setEnabled(AutomationEntry::mcp, false);
}

// The stores lie where the application looks for them too: the locks,
// presets and activity in the data directory, the signals in the runtime
// directory (the data directory in simulation), the switches in the
// preferences domain under the configuration directory.
TEST(SharedFileStoresTest, EachStoreWritesAtTheSharedLocations) {
  struct Case {
    std::string name;
    bool simulation;
    std::string signals;
    std::string domain;
  };
  const std::string bundle(ControlProtocol::appBundleIdentifier);
  for (const Case& c : {Case{"normal operation", false, "runtime/OrvaneRuzezuv/signals", bundle},
                        Case{"simulation", true, "data/signals", bundle + ".simulation"}}) {
    TemporaryDirectory root;
    EnvironmentVariables environment{{"HOME", (root / "home").string()},
                                     {"XDG_DATA_HOME", (root / "share").string()},
                                     {"XDG_CONFIG_HOME", (root / "config").string()},
                                     {"XDG_RUNTIME_DIR", (root / "runtime").string()}};
    std::string data = "share/OrvaneRuzezuv";
    if (c.simulation) {
      environment["ORVANE_SIMULATION"] = "1";
      environment["ORVANE_DATA_DIR"] = (root / "data").string();
      data = "data";
    }
    const SharedLocations locations(environment);
    const auto stores = SharedFileStores::at(locations, environment, Diagnostics::disabled());
    // Nothing is made before a store writes.
    EXPECT_TRUE(std::filesystem::is_empty(root.path())) << c.name;

    useEveryStore(stores);
    stores.presets->save(ProfilePreset(
        UUID::random(), "p", std::chrono::sys_seconds(std::chrono::seconds(1'767'225'600)),
        std::nullopt, ProfileSettings{}));
    const auto files = filesBelow(root.path());
    EXPECT_EQ(files.size(), 5u) << c.name;
    for (const std::string& start :
         {data + "/Locks/046A-01E2-03100000.lock", data + "/automation-activity.json",
          c.signals + "/" + locations.signalNamespace() + ".configurationChanged",
          "config/OrvaneRuzezuv/" + c.domain + ".json", data + "/Presets/"}) {
      EXPECT_NE(std::find_if(files.begin(), files.end(),
                             [&](const std::string& file) { return file.rfind(start, 0) == 0; }),
                files.end())
          << c.name << ": no " << start;
    }
    // Each program reads what the other wrote.
    const auto other = SharedFileStores::at(locations, environment, Diagnostics::disabled());
    EXPECT_FALSE(other.automationPreferences->isEnabled(AutomationEntry::mcp)) << c.name;
    EXPECT_EQ(other.activity->load().mcp.count, 1) << c.name;
  }
}

// A simulation without a data directory of its own choosing has one no
// other process finds: locks, signals and activity stay in memory.
TEST(SharedFileStoresTest, ASimulationWithoutADataDirectoryLeavesNoFiles) {
  TemporaryDirectory root;
  const EnvironmentVariables environment{{"HOME", (root / "home").string()},
                                         {"XDG_CONFIG_HOME", (root / "config").string()},
                                         {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                                         {"ORVANE_SIMULATION", "1"}};
  const SharedLocations locations(environment);
  ASSERT_FALSE(locations.configuredDataDirectory);
  const auto stores = SharedFileStores::at(locations, environment, Diagnostics::disabled());
  useEveryStore(stores);
  EXPECT_FALSE(std::filesystem::exists(locations.dataDirectory));
  EXPECT_EQ(stores.activity->load().mcp.count, 1);
  // The switches are the simulated application's preferences: in a file.
  EXPECT_EQ(filesBelow(root.path()),
            std::vector<std::string>{"config/OrvaneRuzezuv/" +
                                     std::string(ControlProtocol::appBundleIdentifier) +
                                     ".simulation.json"});
}

}  // namespace
}  // namespace orvane
