/*
 * Builds, in the test process, the services the application runs and serves them on a Unix socket.
 * The built tool's commands then reach a keyboard that the test can also query. ApplicationStandIn
 * wires a simulated keyboard hub and a simulated firmware catalog into CoreServices. It makes
 * keyboard automation from them over an in-memory preset shelf, hands that with automation entries
 * to a ControlService, and starts a socket server with the service's handler. Tests add presets
 * straight to the shelf and read the keyboard back through the same socket the tool uses.
 */
#pragma once

// A stand-in for the running application, for tests of the built tool: the
// control service over a simulated keyboard in the test process, serving its
// socket, so that the tool's commands take the application's route.

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlResult.hpp"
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
#include "OrvaneCore/Firmware/FirmwareActivity.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"
#include "OrvaneSimulation/InMemoryAutomationActivity.hpp"
#include "OrvaneSimulation/InMemoryAutomationPreferences.hpp"
#include "OrvaneSimulation/SimulatedFirmwareCatalog.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"

namespace orvane::testing {

// Presets in memory, in the order saved.
class PresetShelf final : public ProfilePresetStore {
 public:
  std::vector<ProfilePreset> list() override {
    std::lock_guard lock(mutex_);
    return presets_;
  }
  // Saving an id already on the shelf replaces that preset and moves it to the end: with presets
  // A, B, saving a changed A leaves B, A.
  void save(const ProfilePreset& preset) override {
    std::lock_guard lock(mutex_);
    std::erase_if(presets_, [&](const ProfilePreset& p) { return p.id == preset.id; });
    presets_.push_back(preset);
  }
  // An unknown id leaves the shelf as it was.
  void remove(const UUID& id) override {
    std::lock_guard lock(mutex_);
    std::erase_if(presets_, [&](const ProfilePreset& p) { return p.id == id; });
  }

 private:
  std::mutex mutex_;
  std::vector<ProfilePreset> presets_;
};

// What the application runs behind its socket: keyboard services and
// automation over the simulated hub, the control service, its socket server.
class ApplicationStandIn {
 public:
  // Members are built in declaration order, not in the order of this list. lock_ precedes core_,
  // and presets, feed_ and firmware_ precede service_, whose construction calls makeAutomation()
  // on them. server_ is built last and started only once the service it answers with exists.
  explicit ApplicationStandIn(const std::string& socket)
      : socket_(socket),
        hub(SimulatedKeyboardHub::make({}, Diagnostics::disabled())),
        catalog_(std::make_shared<SimulatedStockCatalog>(
            SimulatedFirmwareCatalog(KeyboardModel::tarok75(), 0x0118))),
        core_(hub, hub, catalog_, catalog_,
              {std::chrono::seconds(2), std::chrono::seconds(2), std::chrono::seconds(2),
               std::chrono::seconds(2)},
              lock_, Diagnostics::disabled(), FirmwareUpdateService::Clock::continuous()),
        entries_(std::make_shared<AutomationEntries>(
            preferences_, activity_, std::make_shared<ProcessLocalSignals>(),
            std::make_shared<NoCommandLineToolInstaller>(), std::make_shared<NoMCPClientRegistry>(),
            AutomationRoute::viaApp, [] { return std::chrono::system_clock::time_point{}; })),
        service_(makeAutomation(), entries_, "1.4.0", "140"),
        server_(socket, service_.socketHandler()) {
    server_.start();
  }

  ProfilePreset addPreset(std::string name, ProfileSettings settings) {
    // A random id but a fixed creation time, so listings do not depend on the clock.
    ProfilePreset preset(UUID::random(), std::move(name),
                         std::chrono::sys_seconds(std::chrono::seconds(1'767'225'600)),
                         std::nullopt, settings);
    presets->save(preset);
    return preset;
  }

  // The keyboard's state as the application itself sees it.
  ControlStatus status() const {
    // Opens a fresh connection on each call, as the client cli. Any answer that is not ok, or that
    // lacks a status, throws instead of returning partial state.
    ControlClient client(socket_, std::chrono::seconds(10), std::string("cli"));
    const auto response = client.request(ControlMethod::status, std::nullopt);
    if (!response.ok || !response.result || !response.result->status) {
      throw std::runtime_error("the stand-in gave no status");
    }
    return *response.result->status;
  }

  ControlProfile profile(std::int64_t number) const {
    // A status without profiles counts as having none, so the lookup then throws.
    for (const auto& profile : status().profiles.value_or(std::vector<ControlProfile>{})) {
      if (profile.profile == number) return profile;
    }
    throw std::runtime_error("no such profile");
  }

 private:
  KeyboardAutomation makeAutomation() const {
    return core_.makeAutomation(
        PresetLibrary(presets, [] { return std::chrono::system_clock::now(); }), firmware_, feed_,
        std::make_shared<ProcessLocalSignals>(), KeyboardAutomation::Timing{},
        KeyboardAutomation::continuousClock());
  }

  std::string socket_;

 public:
  // Public, like presets, so tests reach the simulated keyboard and the shelf directly.
  std::shared_ptr<SimulatedKeyboardHub> hub;
  std::shared_ptr<PresetShelf> presets = std::make_shared<PresetShelf>();

 private:
  std::shared_ptr<ProcessLocalDeviceLock> lock_ = std::make_shared<ProcessLocalDeviceLock>();
  std::shared_ptr<SimulatedStockCatalog> catalog_;
  CoreServices core_;
  std::shared_ptr<ConfigurationChangeFeed> feed_ = std::make_shared<ConfigurationChangeFeed>();
  std::shared_ptr<FirmwareActivity> firmware_ = std::make_shared<FirmwareActivity>(lock_);
  std::shared_ptr<InMemoryAutomationPreferences> preferences_ =
      std::make_shared<InMemoryAutomationPreferences>();
  std::shared_ptr<InMemoryAutomationActivity> activity_ =
      std::make_shared<InMemoryAutomationActivity>();
  std::shared_ptr<AutomationEntries> entries_;
  ControlService service_;
  // Declared last, so it is destroyed first, before the service its handler calls into.
  ControlSocketServer server_;
};

}  // namespace orvane::testing
