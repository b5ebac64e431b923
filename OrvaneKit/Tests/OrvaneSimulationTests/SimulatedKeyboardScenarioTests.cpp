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

TEST(SimulationScenario, EachKeywordChangesOnlyItsFields) {
  struct Case {
    std::string keyword;
    std::function<void(Scenario&)> expected;
  };
  const Case cases[] = {
      {"dual", [](Scenario& s) { s.additionalDevice = true; }},
      {"slow", [](Scenario& s) { s.replyDelay = 180ms; }},
      {"slowflash", [](Scenario& s) { s.otaReplyDelay = 40ms; }},
      {"empty", [](Scenario& s) { s.device = Scenario::Device::none; }},
      {"unsupported", [](Scenario& s) { s.device = Scenario::Device::unsupported; }},
      {"denied", [](Scenario& s) { s.accessDenied = true; }},
      {"wireless",
       [](Scenario& s) {
         s.charging = false;
         s.wireless = true;
         s.batteryPercent = 15;
       }},
      {"customfw", [](Scenario& s) { s.firmwareCRC = 0x675ED3B0; }},
      {"qv30s",
       [](Scenario& s) {
         s.model = *KeyboardModel::find(0x046A, 0x0079);
         s.firmwareVersion = 0x0136;
       }},
      {"nbl",
       [](Scenario& s) {
         s.model = *KeyboardModel::find(0x046A, 0x0077);
         s.firmwareVersion = 0x0120;
       }},
      {"tarok98",
       [](Scenario& s) {
         s.model = KeyboardModel::tarok98();
         s.firmwareVersion = 0x0113;
       }},
      {"receiver",
       [](Scenario& s) {
         s.model = *KeyboardModel::find(0x046A, 0x01E4);
         s.charging = false;
         s.batteryPercent = 64;
       }},
  };
  for (const auto& c : cases) {
    Scenario expected;
    c.expected(expected);
    EXPECT_EQ(parseSimulationScenario(c.keyword), expected) << c.keyword;
  }
  EXPECT_EQ(parseSimulationScenario("qv30s").model.name, "VE DARUV 3.0I RE ZOV");
  EXPECT_EQ(parseSimulationScenario("nbl").model.name, "DU VADIR 3.0I VE VID");
  EXPECT_EQ(parseSimulationScenario("receiver").model.kind, KeyboardModel::Kind::receiver);
}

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
  std::ifstream file(std::string(ORVANE_SOURCE_DIR) + "/scripts/run");
  ASSERT_TRUE(file) << "scripts/run";
  std::stringstream script;
  script << file.rdbuf();
  const std::string text = script.str();
  std::smatch list;
  ASSERT_TRUE(std::regex_search(text, list, std::regex(R"(\nscenarios=\(([^)]*)\))")));
  std::smatch fallback;
  ASSERT_TRUE(std::regex_search(text, fallback, std::regex(R"(\nscenario=\$\{2:-(\w+)\})")));

  std::set<std::string> offered;
  std::istringstream names(list[1].str());
  for (std::string name; names >> name;) {
    EXPECT_NE(parseSimulationScenario(name), Scenario{}) << name << " is no keyword";
    offered.insert(name);
  }
  EXPECT_EQ(offered,
            (std::set<std::string>{"dual", "slow", "slowflash", "empty", "unsupported", "denied",
                                   "wireless", "customfw", "qv30s", "nbl", "tarok98", "receiver"}));

  const std::string byDefault = fallback[1].str();
  EXPECT_TRUE(offered.count(byDefault)) << byDefault;
  const Scenario started = parseSimulationScenario(byDefault);
  EXPECT_EQ(started.device, Scenario::Device::tarok75);
  EXPECT_FALSE(started.accessDenied);
  EXPECT_FALSE(started.wireless);
  EXPECT_TRUE(started.model.supportsFirmwareUpdate());
  EXPECT_EQ(started.firmwareCRC, SimulatedCustomFirmware::stockCRC);
}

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
