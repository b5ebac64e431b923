#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
