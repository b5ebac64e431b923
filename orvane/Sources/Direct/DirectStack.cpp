#include "Direct/DirectStack.hpp"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <system_error>

#include "Direct/ToolVersion.hpp"
#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"
#include "OrvaneAdapters/HID/HidrawHIDService.hpp"
#include "OrvaneAdapters/System/FileAutomationActivityStore.hpp"
#include "OrvaneAdapters/System/FileDeviceLock.hpp"
#include "OrvaneAdapters/System/FileProfilePresetStore.hpp"
#include "OrvaneAdapters/System/InotifySignal.hpp"
#include "OrvaneAdapters/System/JsonFilePreferences.hpp"
#include "OrvaneAdapters/System/SharedAutomationPreferences.hpp"
#include "OrvaneControlService/ControlService.hpp"
#include "OrvaneCore/Automation/AutomationEntries.hpp"
#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"
#include "OrvaneCore/Automation/CoreServices.hpp"
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"
#include "OrvaneCore/Automation/NoCommandLineToolInstaller.hpp"
#include "OrvaneCore/Automation/NoMCPClientRegistry.hpp"
#include "OrvaneCore/Automation/PresetLibrary.hpp"
#include "OrvaneCore/Automation/ProcessLocalSignals.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Firmware/UnavailableFirmwareCatalog.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneSimulation/InMemoryAutomationActivity.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneSimulation/SimulatedKeyboardScenario.hpp"
#include "Output/CLIError.hpp"

namespace orvane {

ControlFailure inputMonitoringFailure(InputMonitoringStatus status) {
  std::string message = status == InputMonitoringStatus::denied ? "没有「输入监控」权限"
                                                                : "还没有授予「输入监控」权限";
  // The platform's permission is the udev rule that lets the logged-in user
  // open the keyboards' hidraw nodes; it is the same for every program the
  // user runs, the terminal and AI clients alike.
  message +=
      "：ORVANE Ruzezuv 没在运行时，orvane 直接连接键盘，需要 udev 规则 70-orvane-ruzezuv.rules "
      "允许当前用户读写键盘（装到 /etc/udev/rules.d/ 后重新插拔键盘）";
  message += "；也可以先打开 ORVANE Ruzezuv，命令会经由它执行";
  return ControlFailure("accessDenied", std::move(message));
}

std::filesystem::path UserDirectories::signals(const SharedLocations& locations,
                                               const EnvironmentVariables& environment) {
  if (!locations.isSimulating()) {
    if (auto runtime = SharedLocations::variable(environment, "XDG_RUNTIME_DIR")) {
      std::filesystem::path directory(*runtime);
      if (directory.is_absolute()) return directory / "OrvaneRuzezuv" / "signals";
    }
  }
  return locations.dataDirectory / "signals";
}

std::filesystem::path UserDirectories::preferences(const EnvironmentVariables& environment) {
  if (auto config = SharedLocations::variable(environment, "XDG_CONFIG_HOME")) {
    std::filesystem::path directory(*config);
    if (directory.is_absolute()) return directory / "OrvaneRuzezuv";
  }
  std::filesystem::path home;
  if (auto value = SharedLocations::variable(environment, "HOME")) {
    home = *value;
  } else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) {
    home = entry->pw_dir;
  }
  return home / ".config" / "OrvaneRuzezuv";
}

namespace {

using namespace std::chrono_literals;

// The vendor ID whose keyboards the hidraw service discovers.
constexpr std::uint16_t kVendorID = 0x046A;

// Everything the control service works over, in the order it is built, so
// that it is torn down in reverse: the service before the automation, the
// automation before the keyboard services, those before the HID side, and
// the HID service before its thread.
struct DirectStack {
  std::shared_ptr<HidrawEventLoop> loop;
  std::shared_ptr<void> hid;  // the hidraw service or the simulated hub
  std::shared_ptr<DeviceLockPort> lock;
  std::shared_ptr<CrossProcessSignalPort> signals;
  std::optional<CoreServices> services;
  std::shared_ptr<ConfigurationChangeFeed> feed;
  std::optional<KeyboardAutomation> automation;
  std::shared_ptr<AutomationEntries> entries;
  std::optional<ControlService> service;

  ~DirectStack() {
    service.reset();
    entries.reset();
    automation.reset();
    feed.reset();
    services.reset();
    signals.reset();
    lock.reset();
    hid.reset();
    loop.reset();
  }
};

std::chrono::system_clock::time_point now() { return std::chrono::system_clock::now(); }

}  // namespace

std::shared_ptr<LocalControl> buildDirectStack(const SharedLocations& locations) {
  const EnvironmentVariables environment = SharedLocations::processEnvironment();
  const Diagnostics diagnostics = Diagnostics::disabled();
  auto stack = std::make_shared<DirectStack>();

  // The HID side first: the permission is a question about it.
  std::shared_ptr<KeyboardDiscoveryPort> discovery;
  std::shared_ptr<ReportChannelProvider> channels;
  std::shared_ptr<InputMonitoringPort> access;
  if (locations.simulation) {
    SimulatedKeyboardScenario scenario = parseSimulationScenario(*locations.simulation);
    scenario.sharedState = locations.simulatedStateFile();
    auto hub = SimulatedKeyboardHub::make(std::move(scenario), diagnostics);
    discovery = hub;
    channels = hub;
    access = hub;
    stack->hid = hub;
  } else {
    try {
      stack->loop = std::make_shared<HidrawEventLoop>("orvane.HID", diagnostics);
    } catch (const std::system_error& error) {
      throw CLIError::failed(std::string("无法启动 HID 线程：") + error.what());
    }
    auto service = std::make_shared<HidrawHIDService>(stack->loop, kVendorID);
    discovery = service;
    channels = service;
    access = service;
    stack->hid = service;
  }

  // Only checked, never asked for. Without access the stack built so far
  // goes away here: the HID service closes its nodes and its thread is
  // joined before the refusal reaches the caller.
  if (const auto status = access->accessStatus(); status != InputMonitoringStatus::granted) {
    throw CLIError::rejected(inputMonitoringFailure(status));
  }

  // A simulation without ORVANE_DATA_DIR has a data directory of this
  // process's own (a fresh UUID names it): no other process ever finds its
  // locks, signals or activity there, so they stay in memory and nothing is
  // left in the temporary directory.
  const bool sharesNothing = locations.isSimulating() && !locations.configuredDataDirectory;
  std::shared_ptr<AutomationActivityStore> activity;
  if (sharesNothing) {
    stack->lock = std::make_shared<ProcessLocalDeviceLock>();
    stack->signals = std::make_shared<ProcessLocalSignals>();
    activity = std::make_shared<InMemoryAutomationActivity>();
  } else {
    stack->lock = std::make_shared<FileDeviceLock>(locations.locksDirectory(), 20s);
    stack->signals = std::make_shared<InotifySignal>(
        UserDirectories::signals(locations, environment), locations.signalNamespace());
    activity = std::make_shared<FileAutomationActivityStore>(locations.activityFile());
  }
  // The tool does no firmware work: every catalog or download request fails.
  auto catalog = std::make_shared<UnavailableFirmwareCatalog>();
  stack->services.emplace(discovery, channels, catalog, catalog,
                          FirmwareFlasher::Timeouts{2s, 15s, 5s, 30s}, stack->lock, diagnostics,
                          FirmwareUpdateService::Clock::continuous());
  PresetLibrary presets(
      std::make_shared<FileProfilePresetStore>(locations.presetsDirectory(), diagnostics), now);
  stack->feed = std::make_shared<ConfigurationChangeFeed>();
  stack->automation.emplace(stack->services->makeAutomation(
      presets, nullptr, stack->feed, stack->signals, KeyboardAutomation::Timing{3s, 300ms, 100ms},
      KeyboardAutomation::continuousClock()));
  stack->entries = std::make_shared<AutomationEntries>(
      std::make_shared<SharedAutomationPreferences>(JsonFilePreferences(
          UserDirectories::preferences(environment), locations.preferencesDomain())),
      std::move(activity), stack->signals, std::make_shared<NoCommandLineToolInstaller>(),
      std::make_shared<NoMCPClientRegistry>(), AutomationRoute::direct, now);
  const ControlVersion version = toolControlVersion();
  stack->service.emplace(*stack->automation, stack->entries, version.app, version.build);

  const DirectStack* parts = stack.get();
  std::vector<LocalControl::Task> tasks;
  // Listening keeps the writer's set of connected keyboards and the
  // sightings current; the lists themselves are not needed here.
  tasks.emplace_back([parts](std::stop_token stop) {
    auto updates = parts->services->keyboardUpdates();
    while (updates.next(stop)) {
    }
  });
  // Changes written by the application or another tool reach a direct-route
  // watch through the feed.
  tasks.emplace_back([parts](std::stop_token) { parts->automation->relayExternalChanges(); });

  LocalControl::Responder responder =
      [parts](const ControlRequest& request, const LocalControl::Send& send, std::stop_token stop) {
        TaskContext::StopScope scope(std::move(stop));
        try {
          parts->service->respond(request, send);
        } catch (const CancellationError&) {
        }
      };
  return std::make_shared<LocalControl>(std::move(responder), std::move(stack), std::move(tasks));
}

}  // namespace orvane
