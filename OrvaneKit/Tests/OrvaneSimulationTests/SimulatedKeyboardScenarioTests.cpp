/*
 * Exercises how scenario keywords are parsed into a SimulatedKeyboardScenario and how device names
 * convert to and from text. The tests check the default scenario's fields and that each keyword
 * turns on exactly one property. They also check that any other text gives the default, and that
 * the scenario list and fallback in scripts/run agree with the parser. The keyword test keeps a
 * table of predicates and checks each one against every keyword. A new keyword therefore needs a
 * predicate that the default and every other keyword fail.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"
#include "OrvaneSimulation/SimulatedKeyboardScenario.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Scenario = SimulatedKeyboardScenario;

// These defaults are what the other simulation tests rely on: release 0x0117 and a CRC that
// differs from the stock one, so "customfw" can be told apart from the default.
TEST(SimulationScenario, DefaultScenario) {
  const Scenario s;
  EXPECT_EQ(s.device, Scenario::Device::tarok75);
  EXPECT_EQ(s.model, KeyboardModel::tarok75());
  EXPECT_FALSE(s.accessDenied);
  EXPECT_FALSE(s.additionalDevice);
  EXPECT_EQ(s.batteryPercent, 95);
  EXPECT_TRUE(s.charging);
  EXPECT_FALSE(s.wireless);
  EXPECT_EQ(s.firmwareVersion, 0x0117);
  EXPECT_EQ(s.firmwareCRC, 0xCFE1A03Eu);
  EXPECT_NE(s.firmwareCRC, SimulatedCustomFirmware::stockCRC);
  EXPECT_EQ(s.rebootDelay, 1200ms);
  EXPECT_EQ(s.replyDelay, 0ns);
  EXPECT_EQ(s.otaReplyDelay, 0ns);
  EXPECT_FALSE(s.sharedState);
}

// What each keyword simulates, as a property of the scenario; what the
// simulated keyboard then shows is checked over the hub (model, firmware,
// battery, connection, delays, access).
TEST(SimulationScenario, EachKeywordSimulatesTheOneThingItNames) {
  // A case's predicate must hold for its own keyword's scenario, fail for the default, and fail
  // for every other keyword's scenario.
  struct Case {
    std::string keyword;
    std::function<bool(const Scenario&)> simulates;
  };
  // Builds a predicate that matches on product ID alone, so "qv30s" and "nbl" differ from each
  // other and from the default only by their model's product ID.
  const auto model = [](std::uint16_t productID) {
    return [productID](const Scenario& s) { return s.model.productID == productID; };
  };
  const Case cases[] = {
      {"dual", [](const Scenario& s) { return s.additionalDevice; }},
      {"slow", [](const Scenario& s) { return s.replyDelay > 0ns && s.otaReplyDelay == 0ns; }},
      {"slowflash", [](const Scenario& s) { return s.otaReplyDelay > 0ns && s.replyDelay == 0ns; }},
      {"empty", [](const Scenario& s) { return s.device == Scenario::Device::none; }},
      {"unsupported", [](const Scenario& s) { return s.device == Scenario::Device::unsupported; }},
      {"denied", [](const Scenario& s) { return s.accessDenied; }},
      {"wireless",
       [](const Scenario& s) {
         // Compared with a fresh Scenario{} rather than a fixed number, so the battery only has to
         // be below whatever the default is (95 today).
         return s.wireless && !s.charging && s.batteryPercent < Scenario{}.batteryPercent;
       }},
      // The stock firmware the simulated custom-firmware definitions are made for.
      {"customfw",
       [](const Scenario& s) { return s.firmwareCRC == SimulatedCustomFirmware::stockCRC; }},
      {"qv30s", model(0x0079)},
      {"nbl", model(0x0077)},
      {"tarok98", model(KeyboardModel::tarok98().productID)},
      {"receiver",
       [](const Scenario& s) {
         // The "wireless" predicate must fail for this scenario, so the receiver does not charge,
         // yet it keeps wireless false.
         return s.model.kind == KeyboardModel::Kind::receiver && !s.charging;
       }},
  };
  // Every case is checked against every other, so 12 keywords give 132 cross-checks.
  for (const auto& c : cases) {
    const Scenario scenario = parseSimulationScenario(c.keyword);
    EXPECT_TRUE(c.simulates(scenario)) << c.keyword;
    // If a predicate also held for the default, passing the first check would prove nothing about
    // the keyword.
    EXPECT_FALSE(c.simulates(Scenario{})) << c.keyword << " is what the default simulates";
    // sharedState is set only by callers after parsing, never by a keyword.
    EXPECT_FALSE(scenario.sharedState) << c.keyword;
    // No keyword simulates what another one names.
    for (const auto& other : cases) {
      if (other.keyword != c.keyword) {
        EXPECT_FALSE(other.simulates(scenario)) << c.keyword << " also simulates " << other.keyword;
      }
    }
  }
  EXPECT_EQ(parseSimulationScenario("qv30s").model.name, "VE DARUV 3.0I RE ZOV");
  EXPECT_EQ(parseSimulationScenario("nbl").model.name, "DU VADIR 3.0I VE VID");
  EXPECT_EQ(parseSimulationScenario("receiver").model.kind, KeyboardModel::Kind::receiver);
}

// Matching is exact and case-sensitive, with no trimming and no lists. Even "tarok75", the default
// device's own name, is not a keyword and gives the default.
TEST(SimulationScenario, OtherValuesGiveTheDefault) {
  for (const char* value : {"1", "Dual", "DUAL", " dual", "dual ", "dual,slow", "dual slow",
                            "QV30S", "Tarok98", "anything", "tarok75"}) {
    EXPECT_EQ(parseSimulationScenario(value), Scenario{}) << value;
  }
}

// `make run` (scripts/run) takes a scenario by name, refuses names that are
// no keyword (they would silently give the default keyboard) and starts by
// default the keyboard on which every section of the application works:
// wired, with its update interface (the official update finds the newer
// release), and with the stock firmware that the custom-firmware lab knows.
TEST(SimulationScenario, TheRunScriptOffersEveryKeywordAndStartsOneWhereEverySectionWorks) {
  // ORVANE_SOURCE_DIR has to be defined by the build so the test can find the script in the source
  // tree.
  std::ifstream file(std::string(ORVANE_SOURCE_DIR) + "/scripts/run");
  ASSERT_TRUE(file) << "scripts/run";
  std::stringstream script;
  script << file.rdbuf();
  const std::string text = script.str();
  std::smatch list;
  // The first pattern captures the body of a line beginning `scenarios=(`, up to its first `)`.
  // The second captures the word in `scenario=${2:-word}`, the shell fallback when no second
  // argument is given.
  ASSERT_TRUE(std::regex_search(text, list, std::regex(R"(\nscenarios=\(([^)]*)\))")));
  std::smatch fallback;
  ASSERT_TRUE(std::regex_search(text, fallback, std::regex(R"(\nscenario=\$\{2:-(\w+)\})")));

  std::set<std::string> offered;
  std::istringstream names(list[1].str());
  for (std::string name; names >> name;) {
    // Unknown text parses to the default, so equality with Scenario{} marks a name the parser does
    // not know.
    EXPECT_NE(parseSimulationScenario(name), Scenario{}) << name << " is no keyword";
    offered.insert(name);
  }
  // Comparing the whole set means the script must offer every keyword and nothing else.
  EXPECT_EQ(offered,
            (std::set<std::string>{"dual", "slow", "slowflash", "empty", "unsupported", "denied",
                                   "wireless", "customfw", "qv30s", "nbl", "tarok98", "receiver"}));

  const std::string byDefault = fallback[1].str();
  EXPECT_TRUE(offered.count(byDefault)) << byDefault;
  // By the keyword test, only "customfw" gives the stock CRC, so together these checks pin the
  // script's fallback to that keyword.
  const Scenario started = parseSimulationScenario(byDefault);
  EXPECT_EQ(started.device, Scenario::Device::tarok75);
  EXPECT_FALSE(started.accessDenied);
  EXPECT_FALSE(started.wireless);
  EXPECT_TRUE(started.model.supportsFirmwareUpdate());
  EXPECT_EQ(started.firmwareCRC, SimulatedCustomFirmware::stockCRC);
}

// Each device must survive a round trip through its text. Parsing is case-sensitive and rejects
// the empty string, returning a value that tests false.
TEST(SimulationScenario, DeviceTexts) {
  for (auto device :
       {Scenario::Device::tarok75, Scenario::Device::unsupported, Scenario::Device::none}) {
    EXPECT_EQ(simulatedDeviceFromString(toString(device)), device);
  }
  EXPECT_EQ(toString(Scenario::Device::tarok75), "tarok75");
  EXPECT_FALSE(simulatedDeviceFromString("Tarok75"));
  EXPECT_FALSE(simulatedDeviceFromString(""));
}

}  // namespace
}  // namespace orvane
