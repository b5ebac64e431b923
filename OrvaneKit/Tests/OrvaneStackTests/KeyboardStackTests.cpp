/*
 * Builds KeyboardStack over in-memory ports and checks how it wires them. It checks that one
 * signals port serves both the automation and the entries, and that the control service answers
 * over the simulated hub. It checks that a control server exists only when a socket path is given
 * and is not started, and that admit sees the HID side's access status during construction. It
 * also checks that each required port, when missing, is refused. Every test or case makes its own
 * Ports, so posts and activity never carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneCoreTests/Automation/AutomationFakes.hpp"
#include "OrvaneSimulation/InMemoryAutomationActivity.hpp"
#include "OrvaneSimulation/InMemoryAutomationPreferences.hpp"
#include "OrvaneStack/KeyboardStack.hpp"
#include "OrvaneTestSupport/InMemoryPresetStore.hpp"
#include "OrvaneTestSupport/SwitchableDeviceLock.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane {
namespace {

using testing::FakeSignals;
using testing::InMemoryPresetStore;
using testing::SwitchableDeviceLock;
using testing::TemporaryDirectory;
using testing::thrownError;

// The ports a stack is built over, kept for the test to look into.
struct Ports {
  // The stores are shared pointers, so the test holds the very objects the stack uses and can
  // inspect them after calls.
  std::shared_ptr<SwitchableDeviceLock> lock = std::make_shared<SwitchableDeviceLock>();
  std::shared_ptr<InMemoryPresetStore> presets = std::make_shared<InMemoryPresetStore>();
  std::shared_ptr<FakeSignals> signals = std::make_shared<FakeSignals>();
  std::shared_ptr<InMemoryAutomationActivity> activity =
      std::make_shared<InMemoryAutomationActivity>();

  // Each call gives fresh Settings over the same shared ports, with a new preferences store each
  // time. Immediate timing means automation calls need not wait, and the version is the one the
  // service test expects back.
  KeyboardStack::Settings settings(SimulatedKeyboardScenario scenario = {}) const {
    return KeyboardStack::Settings{
        .keyboards = SimulatedKeyboards{std::move(scenario)},
        .lock = lock,
        .presets = presets,
        .signals = signals,
        .timing = KeyboardAutomation::Timing::immediate(),
        .entries =
            KeyboardStack::Entries{
                .preferences = std::make_shared<InMemoryAutomationPreferences>(),
                .activity = activity,
            },
        .version = ControlVersion{"2.0", "20", 1},
    };
  }
};

// The names of this process's threads.
std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  // Each entry of /proc/self/task is one thread of this process, and its comm file holds that
  // thread's name.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

TEST(KeyboardStackTest, OneSignalsPortServesTheAutomationAndTheEntries) {
  Ports ports;
  KeyboardStack stack(ports.settings());
  ASSERT_NE(stack.hub(), nullptr);
  // The hub alone serves as discovery, key source and access, so all three are the same pointer.
  EXPECT_EQ(stack.discovery(), stack.hub());
  EXPECT_EQ(stack.keySource(), stack.hub());
  EXPECT_EQ(stack.access(), stack.hub());

  // A change made by the automation and a call recorded by the entries are
  // both announced on the one port.
  stack.automation().activateProfile(1, std::nullopt);
  stack.entries()->record(AutomationEntry::mcp, "status", true);
  // The posts come in call order: the automation's change first, then the entries' activity.
  EXPECT_EQ(ports.signals->posts(),
            (std::vector<CrossProcessSignal>{CrossProcessSignal::configurationChanged,
                                             CrossProcessSignal::automationActivityChanged}));
}

TEST(KeyboardStackTest, TheControlServiceAnswersOverTheHubAndRecordsInTheEntries) {
  Ports ports;
  KeyboardStack stack(ports.settings());
  std::vector<ControlResponse> responses;
  stack.service().respond(ControlRequest(1, ControlMethod::status, std::nullopt, "cli"),
                          [&](const ControlResponse& response) { responses.push_back(response); });
  ASSERT_EQ(responses.size(), 1u);
  ASSERT_TRUE(responses[0].ok);
  ASSERT_TRUE(responses[0].result && responses[0].result->status);
  EXPECT_EQ(stack.service().version(), (ControlVersion{"2.0", "20", 1}));
  // The request names client "cli", and it is counted under commandLine.
  EXPECT_EQ(ports.activity->load().commandLine.count, 1);
  EXPECT_EQ(stack.entries()->activity(), ports.activity->load());
}

TEST(KeyboardStackTest, WithoutEntriesNothingIsGatedOrRecorded) {
  Ports ports;
  auto settings = ports.settings();
  // Entries are optional, so removing them must leave the service answering while the activity
  // store stays at its empty value.
  settings.entries.reset();
  KeyboardStack stack(std::move(settings));
  EXPECT_EQ(stack.entries(), nullptr);
  std::vector<ControlResponse> responses;
  stack.service().respond(ControlRequest(1, ControlMethod::status, std::nullopt, "cli"),
                          [&](const ControlResponse& response) { responses.push_back(response); });
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_TRUE(responses[0].ok);
  EXPECT_EQ(ports.activity->load(), AutomationActivity{});
}

TEST(KeyboardStackTest, TheServerIsBuiltForASocketPathButNotStarted) {
  Ports ports;
  // Without socketPath no server is built.
  EXPECT_EQ(KeyboardStack(ports.settings()).server(), nullptr);

  TemporaryDirectory directory(TemporaryDirectory::kSocketBase);
  auto settings = ports.settings();
  settings.socketPath = directory.file("control.sock");
  KeyboardStack stack(std::move(settings));
  ASSERT_NE(stack.server(), nullptr);
  EXPECT_FALSE(stack.server()->isRunning());
  // Building the server creates no socket file. The request after start() shows the server then
  // serves that path.
  EXPECT_FALSE(std::filesystem::exists(directory / "control.sock"));
  stack.server()->start();
  ControlClient client(directory.file("control.sock"), std::chrono::seconds(10),
                       std::string("cli"));
  EXPECT_TRUE(client.request(ControlMethod::status).ok);
}

TEST(KeyboardStackTest, AdmitSeesTheAccessStatusOfTheHIDSide) {
  struct Case {
    std::string scenario;
    InputMonitoringStatus expected;
  };
  for (const Case& c :
       {Case{"", InputMonitoringStatus::granted}, Case{"denied", InputMonitoringStatus::denied}}) {
    Ports ports;
    auto settings = ports.settings(parseSimulationScenario(c.scenario));
    std::optional<InputMonitoringStatus> seen;
    settings.admit = [&](InputMonitoringStatus status) { seen = status; };
    KeyboardStack stack(std::move(settings));
    EXPECT_EQ(seen, c.expected) << c.scenario;
  }
}

TEST(KeyboardStackTest, ARefusalEndsTheHIDThreadBeforeItLeaves) {
  Ports ports;
  auto settings = ports.settings();
  // The HID thread gets a name so it can be found in /proc. At 13 characters the name fits Linux's
  // 15-character limit for thread names and is read back whole.
  settings.keyboards = HidrawKeyboards{.threadName = "stackTest.HID"};
  bool admitted = false;
  settings.admit = [&](InputMonitoringStatus) {
    // The HID side runs when access is asked about.
    const auto names = threadNames();
    admitted = std::find(names.begin(), names.end(), "stackTest.HID") != names.end();
    // Throwing here makes the stack's construction fail while the HID thread runs.
    throw std::runtime_error("refused");
  };
  EXPECT_THROW(KeyboardStack{std::move(settings)}, std::runtime_error);
  EXPECT_TRUE(admitted);
  const auto names = threadNames();
  // The named thread is gone once the exception leaves, so the stack ended it during the failed
  // construction.
  EXPECT_EQ(std::find(names.begin(), names.end(), "stackTest.HID"), names.end());
}

TEST(KeyboardStackTest, AnImportedPresetWithAnEffectNoModelKnowsKeepsTheKeyboardsEffect) {
  Ports ports;
  KeyboardStack stack(ports.settings());
  const KeyboardModel& model = KeyboardModel::tarok75();
  // The test needs an effect code this model does not list.
  ASSERT_FALSE(model.effect(99));
  const std::uint8_t kept = model.lightingEffects.at(1).rawValue;
  const auto known =
      stack.presets().save("known", ProfileSettings{kept, 1, 1, true, LEDColor{1, 2, 3}, 60, 20},
                           stack.discovery()->keyboards().at(0));
  // A preset with a known effect is applied first, so the keyboard holds an effect the final check
  // can recognise.
  stack.automation().applyPreset(known.id, 0, std::nullopt);

  // Out of range everywhere; an effect code is read as any number 0-255.
  const auto imported = stack.presets().importPreset(
      R"({"createdAt":"2025-01-31T08:15:00Z","id":"0F8E2C3A-1B2D-4E5F-8A9B-0C1D2E3F4A5B",
"name":"x","settings":{"brightness":9,"color":{"b":0,"g":114,"r":255},"deepSleepMinutes":5,
"effect":99,"randomColor":false,"sleepSeconds":1000,"speed":-2}})");
  // Import keeps the raw code 99 without checking it against any model.
  EXPECT_EQ(imported.settings.effect, 99);

  const auto applied = stack.automation().applyPreset(imported.id, 0, std::nullopt);
  // The keyboard keeps its effect and takes every other field, clamped.
  EXPECT_EQ(applied.settings(),
            (ProfileSettings{kept, 4, 0, false, LEDColor{255, 114, 0}, 300, 15}));
}

TEST(KeyboardStackTest, MissingRequiredPortsAreRefused) {
  struct Case {
    std::string name;
    std::function<void(KeyboardStack::Settings&)> change;
  };
  const Case cases[] = {
      {"lock", [](KeyboardStack::Settings& s) { s.lock.reset(); }},
      {"presets", [](KeyboardStack::Settings& s) { s.presets.reset(); }},
      {"signals", [](KeyboardStack::Settings& s) { s.signals.reset(); }},
      {"entry preferences", [](KeyboardStack::Settings& s) { s.entries->preferences.reset(); }},
      {"entry activity", [](KeyboardStack::Settings& s) { s.entries->activity.reset(); }},
  };
  for (const Case& c : cases) {
    Ports ports;
    auto settings = ports.settings();
    c.change(settings);
    // Each case removes one required port from otherwise complete settings. Entries as a whole are
    // optional, but once given, both of their stores are required.
    EXPECT_TRUE(thrownError<std::invalid_argument>([&] { KeyboardStack{std::move(settings)}; }))
        << c.name;
  }
}

}  // namespace
}  // namespace orvane
