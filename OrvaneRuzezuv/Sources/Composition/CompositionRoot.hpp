#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Composition/AppVersion.hpp"
#include "Composition/ApplicationHooks.hpp"
#include "Composition/CompositionPaths.hpp"
#include "Composition/SimulationControls.hpp"
#include "Composition/SupervisedTask.hpp"
#include "Composition/UpdateController.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticsRuntime.hpp"
#include "OrvaneAdapters/System/ClaudeMCPClientRegistry.hpp"
#include "OrvaneAdapters/System/SymlinkCommandLineToolInstaller.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareService.hpp"
#include "OrvaneCore/Firmware/FirmwareWriteGate.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Dependencies/PreferencesStore.hpp"
#include "OrvaneStack/KeyboardStack.hpp"

namespace orvane {

class ShortcutDependencyManager;

// The one place of the application that chooses an implementation for every
// port and builds every long-lived service, once at start-up, from the
// process environment: the diagnostics runtime first, then the keyboard
// stack that the tool's direct route builds too (KeyboardStack over the
// shared stores: the hidraw service, or the simulated hub of
// ORVANE_SIMULATION), the custom-firmware lab, the relay holder and the
// preferences of the user settings.
//
// A value whose copies share every service. The live dependency clients, the
// control server and the shortcut actions reach the same objects; nothing is
// released while a copy or a client that captured a service lives.
//
// Threads: live(), start() and installLiveDependencies() run once each on the
// main thread at start-up, before the root store handles its first action;
// stop() and flushDiagnostics() on the main thread at termination. The relay
// runs on a thread of its own from start() to stop(); the control server
// serves on its own threads; the live clients' members run on the effects'
// worker threads.
class CompositionRoot {
 public:
  struct Options {
    // The application's executable: what the login item starts; beside it
    // the tool that the automation entries link ("orvane") and, in a build
    // tree, the installed definitions. None: /proc/self/exe.
    std::optional<std::filesystem::path> executable{};
    // The host of the maker's firmware catalog service. Our builds name none,
    // so the official catalog refuses (kNoCatalogText) and firmware comes
    // from updater files the user picks.
    std::optional<std::string> catalogHost{};
    // The diagnostics runtime's outputs (tests capture the system log).
    DiagnosticsRuntime::Options diagnostics{};
  };

  // How long a catalog answer is reused.
  static constexpr std::chrono::seconds kCatalogLifetime{300};
  // The version of the simulated catalog's release.
  static constexpr std::uint16_t kSimulatedCatalogVersion = 0x0118;
  static constexpr std::int64_t kFlashHistoryLimit = 200;
  static constexpr const char* kNoCatalogText =
      "这个版本没有配置官方固件目录，无法在线获取固件；请选择本地升级包";

  // Builds the root from `environment` (the process's own in the
  // application). Simulation is on when ORVANE_SIMULATION is set and not
  // empty: the simulated hub of that scenario and the simulated catalogs and
  // definitions, the simulation's own preferences domain (emptied at every
  // launch) and locations that never touch the user's own files, socket,
  // tool link or AI-client configurations. Otherwise the hidraw service (its
  // HID thread starts here), the official catalog and the definitions
  // folders. Starts nothing else. Throws std::system_error when the HID
  // thread cannot start.
  static CompositionRoot live(const EnvironmentVariables& environment, Options options);
  static CompositionRoot live(const EnvironmentVariables& environment);

  // Registers keyboard automation with `shortcuts`, where the shortcut
  // actions look for it (none: this process offers no shortcuts), starts the
  // relay of other processes' configuration changes (in every mode), then the
  // control server when the shared locations give a socket,
  // and records the endpoint's state on the automation entries: listening,
  // servedByAnotherInstance, unavailable (with the reason) or off. Never
  // throws; a server that cannot start is logged (category "control").
  // Call once, on the main thread.
  void start(ShortcutDependencyManager* shortcuts = nullptr) const;
  // Ends the relay, stops the control server (removing its socket only if it
  // had started listening) and logs "control socket closed". The endpoint's
  // recorded state is left as it was. Never throws; further calls change
  // nothing but the log.
  void stop() const noexcept;
  // Writes out what the diagnostics hold: the pending aggregates, then the
  // journal, waiting at most 2 seconds. Never throws.
  void flushDiagnostics() const noexcept;

  // Fills every client of `dependencies` with its live value over this
  // root's services (the diagnostics port and client first, then the user
  // settings over this root's preferences, then the clients in their order)
  // and the real clock, dates and identifiers. `updates` answers the update
  // client; `hooks` lend what the desktop around the clients supplies.
  void installLiveDependencies(Dependencies& dependencies,
                               std::shared_ptr<const UpdateController> updates,
                               ApplicationHooks hooks) const;

  // The members, each shared by every copy of the root.
  const std::shared_ptr<KeyboardDiscoveryPort>& discovery() const { return stack_->discovery(); }
  const std::shared_ptr<KeyEventSource>& keySource() const { return stack_->keySource(); }
  const std::shared_ptr<InputMonitoringPort>& access() const { return stack_->access(); }
  const CoreServices& services() const { return stack_->services(); }
  const PresetLibrary& presets() const { return stack_->presets(); }
  const CustomFirmwareService& customFirmware() const { return *customFirmware_; }
  const std::shared_ptr<FirmwareActivity>& firmwareActivity() const {
    return stack_->firmwareActivity();
  }
  // Whether a firmware write may still start: the live firmware clients ask
  // it as the user confirms a write, the termination refuses further writes
  // and waits for the admitted ones.
  const std::shared_ptr<FirmwareWriteGate>& firmwareWrites() const { return firmwareWrites_; }
  const KeyboardAutomation& automation() const { return stack_->automation(); }
  const std::shared_ptr<AutomationEntries>& entries() const { return stack_->entries(); }
  // None when the shared locations give no socket (a simulation without a
  // data directory or an explicit socket).
  ControlSocketServer* controlServer() const { return stack_->server(); }
  const std::shared_ptr<SupervisedTask>& relay() const { return relay_; }
  // None outside simulation.
  const std::shared_ptr<SimulationControls>& simulation() const { return simulation_; }
  const std::shared_ptr<DiagnosticsRuntime>& diagnosticRuntime() const { return diagnostics_; }
  // In simulation: where the save dialog of diagnostic archives opens.
  const std::optional<std::filesystem::path>& diagnosticSaveDirectory() const {
    return paths_.diagnosticSaveDirectory;
  }
  // The store of the user settings: the JSON preferences of the shared
  // locations' domain. A change it cannot save is logged (category
  // "settings") before the failure reaches the setting.
  const std::shared_ptr<PreferencesStore>& preferences() const { return preferences_; }

  const SharedLocations& locations() const { return *locations_; }
  const CompositionPaths& paths() const { return paths_; }
  const std::shared_ptr<KeyboardStack>& stack() const { return stack_; }
  // The firmware catalog the core services list releases from (cached).
  const std::shared_ptr<FirmwareCatalogPort>& catalog() const { return catalog_; }
  const AppVersion& version() const { return version_; }
  // Where the login item's entry goes, and what it starts.
  const std::filesystem::path& autostartDirectory() const { return autostartDirectory_; }
  const std::filesystem::path& executable() const { return executable_; }

  // The tool link of the automation entries. Outside simulation: "orvane"
  // beside the application (when it is an executable file) linked in
  // /usr/local/bin or ~/.local/bin by the installer's rule, both searched,
  // with authorisation. In simulation: linked in ORVANE_CLI_INSTALL_DIR, else
  // the data directory's "bin", nothing else searched, no authorisation.
  static std::shared_ptr<SymlinkCommandLineToolInstaller> makeCommandLineToolInstaller(
      const SharedLocations& locations, const EnvironmentVariables& environment,
      const std::filesystem::path& executableDirectory);
  // The AI clients' configurations. Outside simulation: the user's own. In
  // simulation: ORVANE_CLAUDE_DESKTOP_CONFIG, else the data directory's
  // "Claude/claude_desktop_config.json", and ORVANE_CLAUDE_CODE_CONFIG, else
  // its "claude.json".
  static std::shared_ptr<ClaudeMCPClientRegistry> makeMCPClientRegistry(
      const SharedLocations& locations, const EnvironmentVariables& environment);
  // The preferences of a simulated run: the simulation's own domain
  // (locations must simulate; std::logic_error otherwise), emptied, so that
  // every simulated launch starts with the defaults and both automation
  // switches on, holding only "experimentalCustomFirmware" as
  // ORVANE_EXPERIMENTAL says (experimentalCustomFirmwareSwitch). The user's
  // own domain is never touched.
  static std::shared_ptr<PreferencesStore> makeSimulationPreferences(
      const SharedLocations& locations, const EnvironmentVariables& environment);
  // Whether a comma-separated piece of `switches` is exactly
  // "customFirmware" (empty pieces dropped, no trimming, case-sensitive).
  static bool experimentalCustomFirmwareSwitch(std::string_view switches);

 private:
  CompositionRoot() = default;

  void log(SystemLogLevel level, std::string_view message) const noexcept;

  std::shared_ptr<const SharedLocations> locations_;
  CompositionPaths paths_;
  AppVersion version_;
  std::filesystem::path executable_;
  std::filesystem::path autostartDirectory_;
  std::shared_ptr<DiagnosticsRuntime> diagnostics_;
  std::shared_ptr<FirmwareCatalogPort> catalog_;
  std::shared_ptr<KeyboardStack> stack_;
  std::shared_ptr<const CustomFirmwareService> customFirmware_;
  std::shared_ptr<FirmwareWriteGate> firmwareWrites_;
  std::shared_ptr<SimulationControls> simulation_;
  std::shared_ptr<PreferencesStore> preferences_;
  // Last, so that the last copy ends the relay before the services it uses.
  std::shared_ptr<SupervisedTask> relay_;
};

}  // namespace orvane
