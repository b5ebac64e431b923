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

// What each keyword simulates, as a property of the scenario; what the
// simulated keyboard then shows is checked over the hub (model, firmware,
// battery, connection, delays, access).
TEST(SimulationScenario, EachKeywordSimulatesTheOneThingItNames) {
  struct Case {
    std::string keyword;
    std::function<bool(const Scenario&)> simulates;
  };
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
         return s.model.kind == KeyboardModel::Kind::receiver && !s.charging;
       }},
  };
  for (const auto& c : cases) {
    const Scenario scenario = parseSimulationScenario(c.keyword);
    EXPECT_TRUE(c.simulates(scenario)) << c.keyword;
    EXPECT_FALSE(c.simulates(Scenario{})) << c.keyword << " is what the default simulates";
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
