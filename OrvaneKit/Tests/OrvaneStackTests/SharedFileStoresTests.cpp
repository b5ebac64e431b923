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

    EXPECT_EQ(stores.lock->directory(), root / data / "Locks") << c.name;
    EXPECT_EQ(stores.activity->file(), root / data / "automation-activity.json") << c.name;
    stores.signals->post(CrossProcessSignal::configurationChanged);
    stores.automationPreferences->setEnabled(AutomationEntry::mcp, false);
    stores.presets->save(ProfilePreset(
        UUID::random(), "p", std::chrono::sys_seconds(std::chrono::seconds(1'767'225'600)),
        std::nullopt, ProfileSettings{}));
    const auto files = filesBelow(root.path());
    EXPECT_EQ(files.size(), 3u) << c.name;
    for (const std::string& start :
         {c.signals + "/" + locations.signalNamespace() + ".configurationChanged",
          "config/OrvaneRuzezuv/" + c.domain + ".json", data + "/Presets/"}) {
      EXPECT_NE(std::find_if(files.begin(), files.end(),
                             [&](const std::string& file) { return file.rfind(start, 0) == 0; }),
                files.end())
          << c.name << ": no " << start;
    }
    // Each program reads what the other wrote.
    EXPECT_FALSE(SharedFileStores::at(locations, environment, Diagnostics::disabled())
                     .automationPreferences->isEnabled(AutomationEntry::mcp))
        << c.name;
  }
}

}  // namespace
}  // namespace orvane
