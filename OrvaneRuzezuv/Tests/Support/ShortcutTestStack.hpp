#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneCore/Automation/ConfigurationChangeFeed.hpp"
#include "OrvaneCore/Automation/CoreServices.hpp"
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"
#include "OrvaneCore/Automation/PresetLibrary.hpp"
#include "OrvaneCore/Automation/ProcessLocalSignals.hpp"
#include "OrvaneCore/Automation/ProfilePresetStore.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Firmware/FirmwareActivity.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneSimulation/SimulatedFirmwareCatalog.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane::testing {

// Presets in memory, in the order saved. `onList` runs inside every listing,
// so that a test can make the store fail or the task cancel.
class MemoryPresetStore final : public ProfilePresetStore {
 public:
  std::vector<ProfilePreset> list() override {
    std::lock_guard lock(mutex_);
    listedUnder = currentDiagnosticOrigin();
    if (onList) onList();
    return presets_;
  }
  void save(const ProfilePreset& preset) override {
    std::lock_guard lock(mutex_);
    std::erase_if(presets_, [&](const ProfilePreset& kept) { return kept.id == preset.id; });
    presets_.push_back(preset);
  }
  void remove(const UUID& id) override {
    std::lock_guard lock(mutex_);
    std::erase_if(presets_, [&](const ProfilePreset& kept) { return kept.id == id; });
  }

  // The diagnostics origin bound when the presets were last listed.
  std::optional<DiagnosticOrigin> listedUnder;
  std::function<void()> onList;

 private:
  std::mutex mutex_;
  std::vector<ProfilePreset> presets_;
};

// Scenarios the shortcut tests use besides the default (one Tarok 75).
inline SimulatedKeyboardScenario noKeyboard() {
  SimulatedKeyboardScenario scenario;
  scenario.device = SimulatedKeyboardScenario::Device::none;
  return scenario;
}
inline SimulatedKeyboardScenario twoKeyboards() {
  SimulatedKeyboardScenario scenario;
  scenario.additionalDevice = true;
  return scenario;
}
inline SimulatedKeyboardScenario keyboardOf(std::uint16_t productID) {
  SimulatedKeyboardScenario scenario;
  scenario.model = KeyboardModel::find(KeyboardModel::makerVendorID, productID).value();
  return scenario;
}

// Discovery that waits up to three seconds for a keyboard, polling every
// millisecond: with nothing attached, a stopped task gives up at once.
inline KeyboardAutomation::Timing pacedDiscovery() {
  return {std::chrono::seconds(3), std::chrono::milliseconds(1), std::chrono::milliseconds(1)};
}

// A device lock that another process holds for good: every lease waits
// until its task is stopped, so that a keyboard action stays in progress.
class HeldDeviceLock final : public DeviceLockPort {
 public:
  std::unique_ptr<DeviceLease> acquire(KeyboardID, DeviceLockPurpose,
                                       std::stop_token stop) override {
    waitUntilStopped(stop);
    throw CancellationError{};
  }
};

// Keyboard automation over the simulated hub and the core services, as the
// application's composition root builds it, registered with a shortcut
// dependency manager of its own. Every shortcut test builds its keyboards
// here, so that this is the one place to move onto a shared stack builder.
class ShortcutTestStack {
 public:
  // Discovery is not paced unless `timing` says so; keyboard sessions take
  // their leases of `lock` (granted at once unless given).
  explicit ShortcutTestStack(SimulatedKeyboardScenario scenario = {},
                             KeyboardAutomation::Timing timing = {},
                             std::shared_ptr<DeviceLockPort> lock = nullptr)
      : hub(SimulatedKeyboardHub::make(std::move(scenario), Diagnostics::disabled())),
        catalog(std::make_shared<SimulatedStockCatalog>(
            SimulatedFirmwareCatalog(KeyboardModel::tarok75(), 0x0118))),
        core(hub, hub, catalog, catalog,
             {std::chrono::seconds(2), std::chrono::seconds(2), std::chrono::seconds(2),
              std::chrono::seconds(2)},
             lock ? std::move(lock) : std::make_shared<ProcessLocalDeviceLock>(),
             Diagnostics::disabled(), FirmwareUpdateService::Clock::continuous()),
        automation(core.makeAutomation(
            PresetLibrary(presets, [] { return std::chrono::system_clock::now(); }), firmware,
            std::make_shared<ConfigurationChangeFeed>(), std::make_shared<ProcessLocalSignals>(),
            timing, KeyboardAutomation::continuousClock())) {
    dependencies->add(automation);
  }

  AutomationDependency dependency() const { return AutomationDependency(dependencies); }

  // Stores a preset made on 2026-01-01.
  ProfilePreset addPreset(std::string name, std::optional<std::uint16_t> productID,
                          ProfileSettings settings = {}) {
    ProfilePreset preset(UUID::random(), std::move(name),
                         std::chrono::sys_seconds(std::chrono::seconds(1'767'225'600)), productID,
                         settings);
    presets->save(preset);
    return preset;
  }

  // The primary keyboard as discovery lists it now.
  KeyboardSummary keyboard() const { return hub->keyboards().at(0); }

  // The keyboard's whole configuration, read over the vendor protocol.
  KeyboardConfiguration configuration() const { return core.inspector().configuration(keyboard()); }
  ProfileSettings profile(int index) const {
    return configuration().profile(index).value().settings();
  }

  std::shared_ptr<SimulatedKeyboardHub> hub;
  std::shared_ptr<SimulatedStockCatalog> catalog;
  CoreServices core;
  std::shared_ptr<MemoryPresetStore> presets = std::make_shared<MemoryPresetStore>();
  std::shared_ptr<FirmwareActivity> firmware =
      std::make_shared<FirmwareActivity>(std::make_shared<ProcessLocalDeviceLock>());
  KeyboardAutomation automation;
  std::shared_ptr<ShortcutDependencyManager> dependencies =
      std::make_shared<ShortcutDependencyManager>();
};

}  // namespace orvane::testing
