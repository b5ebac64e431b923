#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneControlService/ControlService.hpp"
#include "OrvaneCore/Automation/AutomationActivityStore.hpp"
#include "OrvaneCore/Automation/AutomationEntries.hpp"
#include "OrvaneCore/Automation/AutomationPreferencesPort.hpp"
#include "OrvaneCore/Automation/AutomationRoute.hpp"
#include "OrvaneCore/Automation/CommandLineToolInstallerPort.hpp"
#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"
#include "OrvaneCore/Automation/CoreServices.hpp"
#include "OrvaneCore/Automation/CrossProcessSignalPort.hpp"
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"
#include "OrvaneCore/Automation/MCPClientRegistryPort.hpp"
#include "OrvaneCore/Automation/PresetLibrary.hpp"
#include "OrvaneCore/Automation/ProfilePresetStore.hpp"
#include "OrvaneCore/DeviceState/InputMonitoringStatus.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/InputMonitoringPort.hpp"
#include "OrvaneCore/Domain/KeyEventSource.hpp"
#include "OrvaneCore/Domain/KeyboardDiscoveryPort.hpp"
#include "OrvaneCore/Firmware/FirmwareActivity.hpp"
#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"
#include "OrvaneCore/Firmware/FirmwareDownloadPort.hpp"
#include "OrvaneCore/Firmware/FirmwareFlasher.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneCore/Protocol/DeviceLockPort.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneSimulation/SimulatedKeyboardScenario.hpp"

namespace orvane {

class HidrawEventLoop;
class HidrawHIDService;

// The real keyboards of a keyboard stack: every hidraw node of the vendor,
// served by an HID thread of the stack's own.
struct HidrawKeyboards {
  // The USB vendor ID of the maker's keyboards and receivers.
  static constexpr std::uint16_t kVendorID = 0x046A;

  std::string threadName = "OrvaneKit.HID";
  std::uint16_t vendorID = kVendorID;
};

// The simulated keyboards of a keyboard stack: a hub of the scenario's.
struct SimulatedKeyboards {
  SimulatedKeyboardScenario scenario{};

  // The scenario `keyword` names (ORVANE_SIMULATION), keeping its keyboard
  // in the state file the shared locations give (none unless they give one),
  // so that the processes of one simulation share one keyboard.
  static SimulatedKeyboards named(std::string_view keyword, const SharedLocations& locations);
};

// The stores of a keyboard stack's automation entry points and the route
// its program's calls are recorded with.
struct KeyboardStackEntries {
  std::shared_ptr<AutomationPreferencesPort> preferences{};
  std::shared_ptr<AutomationActivityStore> activity{};
  // None: the program installs no tool link (NoCommandLineToolInstaller).
  std::shared_ptr<CommandLineToolInstallerPort> installer{};
  // None: the program registers with no AI client (NoMCPClientRegistry).
  std::shared_ptr<MCPClientRegistryPort> registry{};
  AutomationRoute route = AutomationRoute::viaApp;
  AutomationEntries::Now now = &std::chrono::system_clock::now;
};

// What to build a keyboard stack from, written with designated
// initialisers. lock, presets and signals are required; the rest has a
// default.
struct KeyboardStackSettings {
  std::variant<HidrawKeyboards, SimulatedKeyboards> keyboards{};
  Diagnostics diagnostics = Diagnostics::disabled();
  // Called with the HID side's access status once that side is built and
  // before anything else is. What it throws leaves the constructor after
  // the HID side has ended (its nodes closed, its thread joined).
  std::function<void(InputMonitoringStatus)> admit{};
  // The core services' firmware catalog and downloader; none: no catalog
  // (every request fails, for a program that does no firmware work).
  std::shared_ptr<FirmwareCatalogPort> catalog{};
  std::shared_ptr<FirmwareDownloadPort> downloader{};
  FirmwareFlasher::Timeouts flasherTimeouts = FirmwareFlasher::Timeouts::standard();
  FirmwareUpdateService::Clock firmwareClock = FirmwareUpdateService::Clock::continuous();
  std::shared_ptr<DeviceLockPort> lock{};
  // Which keyboards are under firmware update; none in a program that
  // updates no firmware (the tool).
  std::shared_ptr<FirmwareActivity> firmwareActivity{};
  std::shared_ptr<ProfilePresetStore> presets{};
  PresetLibrary::Now presetClock = &std::chrono::system_clock::now;
  // None: a feed of the stack's own.
  std::shared_ptr<ConfigurationChangeFeed> feed{};
  // Used by the automation and the entries alike.
  std::shared_ptr<CrossProcessSignalPort> signals{};
  KeyboardAutomation::Timing timing = KeyboardAutomation::Timing::standard();
  KeyboardAutomation::Clock automationClock = KeyboardAutomation::continuousClock();
  // None: the control service gates and records nothing.
  std::optional<KeyboardStackEntries> entries{};
  ControlVersion version{};
  // The control socket server's path; none: no server.
  std::optional<std::string> socketPath{};
};

// The keyboard stack every program that serves keyboard requests builds:
// the HID side (the hidraw service on an HID thread of its own, or a
// simulated hub), the core services over it, keyboard automation, the
// automation entries and the control service, and, given a socket path, the
// control socket server (built, not started). The application, the tool's
// direct route and the tests' stand-in for the application build it here
// from their settings, so that they are wired alike.
//
// The stack owns what it builds; the ports of the settings it shares with
// whoever else holds them. Its members are built in the order above and end
// in the reverse order: the server before the control service, the service
// before the automation, the automation before the core services, those
// before the HID side, and the HID service before its thread.
class KeyboardStack {
 public:
  using Keyboards = std::variant<HidrawKeyboards, SimulatedKeyboards>;
  using Entries = KeyboardStackEntries;
  using Settings = KeyboardStackSettings;

  // Builds the stack; starts nothing but the HID thread (hidraw) and the
  // hub's own work (simulation). Throws std::invalid_argument for a missing
  // required port, std::system_error when the HID thread cannot start, and
  // whatever `admit` throws; nothing built is left behind.
  explicit KeyboardStack(Settings settings);
  ~KeyboardStack();
  KeyboardStack(const KeyboardStack&) = delete;
  KeyboardStack& operator=(const KeyboardStack&) = delete;

  // The HID side: the hidraw service or the hub, behind each of its ports.
  const std::shared_ptr<KeyboardDiscoveryPort>& discovery() const { return discovery_; }
  const std::shared_ptr<ReportChannelProvider>& channels() const { return channels_; }
  const std::shared_ptr<KeyEventSource>& keySource() const { return keySource_; }
  const std::shared_ptr<InputMonitoringPort>& access() const { return access_; }
  // The simulated hub; none over real keyboards.
  const std::shared_ptr<SimulatedKeyboardHub>& hub() const { return hub_; }

  const std::shared_ptr<DeviceLockPort>& lock() const { return lock_; }
  const std::shared_ptr<CrossProcessSignalPort>& signals() const { return signals_; }
  const std::shared_ptr<FirmwareActivity>& firmwareActivity() const { return firmwareActivity_; }
  const CoreServices& services() const { return *services_; }
  const std::shared_ptr<ConfigurationChangeFeed>& feed() const { return feed_; }
  const PresetLibrary& presets() const { return *presets_; }
  const KeyboardAutomation& automation() const { return *automation_; }
  // None when the settings gave no entries.
  const std::shared_ptr<AutomationEntries>& entries() const { return entries_; }
  const ControlService& service() const { return *service_; }
  // None without a socket path.
  ControlSocketServer* server() { return server_ ? &*server_ : nullptr; }

 private:
  std::shared_ptr<HidrawEventLoop> loop_;
  std::shared_ptr<HidrawHIDService> hidraw_;
  std::shared_ptr<SimulatedKeyboardHub> hub_;
  std::shared_ptr<KeyboardDiscoveryPort> discovery_;
  std::shared_ptr<ReportChannelProvider> channels_;
  std::shared_ptr<KeyEventSource> keySource_;
  std::shared_ptr<InputMonitoringPort> access_;
  std::shared_ptr<DeviceLockPort> lock_;
  std::shared_ptr<CrossProcessSignalPort> signals_;
  std::shared_ptr<FirmwareActivity> firmwareActivity_;
  std::optional<CoreServices> services_;
  std::shared_ptr<ConfigurationChangeFeed> feed_;
  std::optional<PresetLibrary> presets_;
  std::optional<KeyboardAutomation> automation_;
  std::shared_ptr<AutomationEntries> entries_;
  std::optional<ControlService> service_;
  std::optional<ControlSocketServer> server_;
};

}  // namespace orvane
