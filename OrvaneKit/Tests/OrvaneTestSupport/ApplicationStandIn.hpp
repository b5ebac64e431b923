#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneControl/ControlMethod.hpp"
#include "OrvaneControl/ControlParams.hpp"
#include "OrvaneControl/ControlResponse.hpp"
#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Firmware/FirmwareActivity.hpp"
#include "OrvaneSimulation/InMemoryAutomationActivity.hpp"
#include "OrvaneSimulation/InMemoryAutomationPreferences.hpp"
#include "OrvaneStack/KeyboardStack.hpp"
#include "OrvaneTestSupport/InMemoryPresetStore.hpp"
#include "OrvaneTestSupport/SwitchableDeviceLock.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane::testing {

// What the application runs behind its control socket, in the test process:
// the keyboard stack over a simulated hub, built as the application builds
// it, with its stores in memory, serving its socket from the start. The
// tool's tests take the application's route through it; the control
// service's tests reach every part of it.
class ApplicationStandIn {
 public:
  struct Options {
    SimulatedKeyboardScenario scenario{};
    // Whether the control service gates and records calls, as the
    // application's does.
    bool withEntries = true;
    // The socket it serves; none: "control.sock" in a directory of its own.
    std::optional<std::string> socket{};
  };

  ApplicationStandIn();
  explicit ApplicationStandIn(Options options);
  ~ApplicationStandIn();
  ApplicationStandIn(const ApplicationStandIn&) = delete;
  ApplicationStandIn& operator=(const ApplicationStandIn&) = delete;

  const std::string& socketPath() const { return socket_; }
  // A connection of `client` ("cli" unless given) to the socket.
  ControlClient connect(std::optional<std::string> client = std::string("cli")) const;
  // One request on a fresh connection.
  ControlResponse ask(ControlMethod method, std::optional<ControlParams> params = std::nullopt,
                      std::optional<std::string> client = std::string("cli")) const;

  // Stores a preset for `productID` (any model when none).
  ProfilePreset addPreset(std::string name, std::optional<std::uint16_t> productID,
                          ProfileSettings settings = {});
  // Runs a firmware update of the primary keyboard that lasts until the
  // stand-in ends.
  void holdFirmwareUpdate();

  // The keyboard's state as the application itself answers it.
  ControlStatus status() const;
  // One profile (1-based) of status().
  ControlProfile profile(std::int64_t number) const;

  const std::shared_ptr<SimulatedKeyboardHub>& hub() const { return stack_.hub(); }
  const CoreServices& services() const { return stack_.services(); }
  const std::shared_ptr<ConfigurationChangeFeed>& feed() const { return stack_.feed(); }
  // None without entries.
  const std::shared_ptr<AutomationEntries>& entries() const { return stack_.entries(); }
  const ControlService& service() const { return stack_.service(); }
  ControlSocketServer& server() { return *stack_.server(); }

  // The stores the stack was built over, for the tests to look into.
  const std::shared_ptr<SwitchableDeviceLock> lock = std::make_shared<SwitchableDeviceLock>();
  const std::shared_ptr<FirmwareActivity> firmware = std::make_shared<FirmwareActivity>(lock);
  const std::shared_ptr<InMemoryPresetStore> presets = std::make_shared<InMemoryPresetStore>();
  const std::shared_ptr<InMemoryAutomationPreferences> preferences =
      std::make_shared<InMemoryAutomationPreferences>();
  const std::shared_ptr<InMemoryAutomationActivity> activity =
      std::make_shared<InMemoryAutomationActivity>();

 private:
  TemporaryDirectory directory_{TemporaryDirectory::kSocketBase};
  std::string socket_;
  KeyboardStack stack_;
  // Last, so that it ends first: the update it holds gives the keyboard back.
  std::jthread update_;
};

}  // namespace orvane::testing
