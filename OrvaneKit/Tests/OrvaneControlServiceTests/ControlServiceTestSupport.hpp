/*
 * Builds the application's whole control stack over a simulated keyboard hub and serves it on a
 * Unix socket inside a temporary directory, for tests that talk to it as clients. ControlStack's
 * members are built in declaration order: the directory first so the socket path exists, then hub,
 * lock, catalog and core services, the in-memory stores, the automation entries, the control
 * service, and last the server, which starts listening in the constructor. PresetShelf and
 * SwitchableLock take the place of the preset store and the device lock, so tests can observe
 * listings and force the keyboard busy. Tests reach the stack through connect and ask, and
 * holdFirmwareUpdate keeps an update running on a background thread until the stack is destroyed.
 */
#pragma once

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"
#include "OrvaneControlService/ControlService.hpp"
#include "OrvaneCore/Automation/AutomationEntries.hpp"
#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"
#include "OrvaneCore/Automation/CoreServices.hpp"
#include "OrvaneCore/Automation/NoCommandLineToolInstaller.hpp"
#include "OrvaneCore/Automation/NoMCPClientRegistry.hpp"
#include "OrvaneCore/Automation/PresetLibrary.hpp"
#include "OrvaneCore/Automation/ProcessLocalSignals.hpp"
#include "OrvaneCore/Automation/ProfilePresetStore.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/FirmwareActivity.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneCore/Protocol/DeviceLockPort.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneSimulation/InMemoryAutomationActivity.hpp"
#include "OrvaneSimulation/InMemoryAutomationPreferences.hpp"
#include "OrvaneSimulation/SimulatedFirmwareCatalog.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"

namespace orvane::testing {

// A short directory under /tmp (socket paths are limited to 103 bytes),
// removed with its content.
class TemporaryDirectory {
 public:
  // mkdtemp rewrites the XXXXXX in place, hence the writable buffer; a failure throws, so a stack
  // never exists without its directory.
  TemporaryDirectory() {
    std::string pattern = "/tmp/orvane-svc-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload keeps the destructor from throwing when removal fails.
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Presets in memory, in the order saved.
class PresetShelf final : public ProfilePresetStore {
 public:
  // Records the diagnostic origin and runs onList while holding the mutex, then returns a copy;
  // because std::mutex is not recursive, onList must not call back into this shelf.
  std::vector<ProfilePreset> list() override {
    std::lock_guard lock(mutex_);
    listedUnder = currentDiagnosticOrigin();
    if (onList) onList();
    return presets_;
  }
  // Any preset with the same ID is dropped first, so saving again replaces it and moves it to the
  // end of the list.
  void save(const ProfilePreset& preset) override {
    std::lock_guard lock(mutex_);
    std::erase_if(presets_, [&](const ProfilePreset& p) { return p.id == preset.id; });
    presets_.push_back(preset);
  }
  // An ID that is not present leaves the shelf unchanged.
  void remove(const UUID& id) override {
    std::lock_guard lock(mutex_);
    std::erase_if(presets_, [&](const ProfilePreset& p) { return p.id == id; });
  }

 private:
  std::mutex mutex_;
  std::vector<ProfilePreset> presets_;

 public:
  // The diagnostics origin bound when the presets were last listed.
  std::optional<DiagnosticOrigin> listedUnder;
  // Runs inside every listing, under the store's lock.
  std::function<void()> onList;
};

// A device lock that another holder keeps busy on demand.
class SwitchableLock final : public DeviceLockPort {
 public:
  // nullopt frees the lock again; a reason makes every following acquire fail with it.
  void setBusy(std::optional<DeviceBusyReason> reason) {
    std::lock_guard lock(mutex_);
    busy_ = reason;
  }
  // The keyboard, purpose and stop token are ignored: either it throws deviceBusy with the current
  // reason, or it hands out a Released lease at once.
  std::unique_ptr<DeviceLease> acquire(KeyboardID, DeviceLockPurpose, std::stop_token) override {
    std::lock_guard lock(mutex_);
    if (busy_) throw OrvaneError::deviceBusy(*busy_);
    return std::make_unique<ProcessLocalDeviceLock::Released>();
  }

 private:
  std::mutex mutex_;
  std::optional<DeviceBusyReason> busy_;
};

struct StackOptions {
  SimulatedKeyboardScenario scenario;
  // When false, the service is given a null entries pointer.
  bool withEntries = true;
};

// The application's control stack over the simulated hub: keyboard services,
// keyboard automation, automation entries in memory, the control service and
// its socket server on a socket in a temporary directory.
class ControlStack {
 public:
  // The hub serves as two ports of the core services, the four timeouts are each two seconds, and
  // the entries' clock returns the clock's epoch every time, so recorded call times never vary.
  explicit ControlStack(StackOptions options = {})
      : hub(SimulatedKeyboardHub::make(options.scenario, Diagnostics::disabled())),
        catalog(std::make_shared<SimulatedStockCatalog>(
            SimulatedFirmwareCatalog(KeyboardModel::tarok75(), 0x0118))),
        core(hub, hub, catalog, catalog,
             {std::chrono::seconds(2), std::chrono::seconds(2), std::chrono::seconds(2),
              std::chrono::seconds(2)},
             lock, Diagnostics::disabled(), FirmwareUpdateService::Clock::continuous()),
        entries(options.withEntries
                    ? std::make_shared<AutomationEntries>(
                          preferences, activity, std::make_shared<ProcessLocalSignals>(),
                          std::make_shared<NoCommandLineToolInstaller>(),
                          std::make_shared<NoMCPClientRegistry>(), AutomationRoute::viaApp,
                          [] { return std::chrono::system_clock::time_point{}; })
                    : nullptr),
        service(makeAutomation(), entries, "1.4.0", "140"),
        server(socketPath(), service.socketHandler()) {
    // Started here, so the socket accepts connections as soon as construction returns.
    server.start();
  }

  std::string socketPath() const { return (directory.path() / "control.sock").string(); }

  // Each client gets a ten-second timeout and identifies itself as "cli" unless told otherwise.
  ControlClient connect(std::optional<std::string> client = std::string("cli")) const {
    return ControlClient(socketPath(), std::chrono::seconds(10), std::move(client));
  }

  // One request on a fresh connection.
  ControlResponse ask(ControlMethod method, std::optional<ControlParams> params = std::nullopt,
                      std::optional<std::string> client = std::string("cli")) const {
    // A new connection for each call, so no request ever shares a connection with an earlier one.
    auto connection = connect(std::move(client));
    return connection.request(method, std::move(params));
  }

  ProfilePreset addPreset(std::string name, std::optional<std::uint16_t> productID,
                          ProfileSettings settings = {}) {
    // Random ID, fixed creation time of 1'767'225'600 seconds, saved through the shelf the
    // automation reads.
    ProfilePreset preset(UUID::random(), std::move(name),
                         std::chrono::sys_seconds(std::chrono::seconds(1'767'225'600)), productID,
                         settings);
    presets->save(preset);
    return preset;
  }

  // Runs a firmware update of the primary keyboard that lasts until the stack ends.
  void holdFirmwareUpdate() {
    std::promise<void> started;
    auto begun = started.get_future();
    // The promise is moved into the lambda, which must be mutable so set_value can be called on
    // its copy.
    update_ = std::jthread([this, started = std::move(started)](std::stop_token stop) mutable {
      firmware->withFirmwareUpdate(SimulatedKeyboardHub::primaryKeyboardID,
                                   [&] {
                                     started.set_value();
                                     std::mutex mutex;
                                     std::condition_variable_any condition;
                                     std::unique_lock hold(mutex);
                                     condition.wait(hold, stop, [] { return false; });
                                     return 0;
                                   },
                                   {});
    });
    begun.wait();
  }

  // Waits until `condition` holds, for at most five seconds.
  static bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  TemporaryDirectory directory;
  std::shared_ptr<SimulatedKeyboardHub> hub;
  std::shared_ptr<SwitchableLock> lock = std::make_shared<SwitchableLock>();
  std::shared_ptr<SimulatedStockCatalog> catalog;
  CoreServices core;
  std::shared_ptr<ConfigurationChangeFeed> feed = std::make_shared<ConfigurationChangeFeed>();
  std::shared_ptr<PresetShelf> presets = std::make_shared<PresetShelf>();
  std::shared_ptr<FirmwareActivity> firmware = std::make_shared<FirmwareActivity>(lock);
  std::shared_ptr<InMemoryAutomationPreferences> preferences =
      std::make_shared<InMemoryAutomationPreferences>();
  std::shared_ptr<InMemoryAutomationActivity> activity =
      std::make_shared<InMemoryAutomationActivity>();
  std::shared_ptr<AutomationEntries> entries;
  ControlService service;
  ControlSocketServer server;

 private:
  // The preset library uses the real clock, unlike the fixed clock given to the entries.
  KeyboardAutomation makeAutomation() const {
    return core.makeAutomation(
        PresetLibrary(presets, [] { return std::chrono::system_clock::now(); }), firmware, feed,
        std::make_shared<ProcessLocalSignals>(), KeyboardAutomation::Timing{},
        KeyboardAutomation::continuousClock());
  }

  // Last, so that it ends first: the update it holds gives the keyboard back.
  std::jthread update_;
};

}  // namespace orvane::testing
