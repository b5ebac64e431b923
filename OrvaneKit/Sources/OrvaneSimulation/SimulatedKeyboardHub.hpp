#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/DeviceState/KeyEvent.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Diagnostics/KeyCaptureDiagnostics.hpp"
#include "OrvaneCore/Diagnostics/Traced.hpp"
#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneCore/Domain/InputMonitoringPort.hpp"
#include "OrvaneCore/Domain/KeyEventSource.hpp"
#include "OrvaneCore/Domain/KeyboardDiscoveryPort.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneSimulation/SimulatedKeyboardScenario.hpp"
#include "OrvaneSimulation/SimulatedKeyboardStateFile.hpp"
#include "OrvaneSimulation/SimulatedReportChannel.hpp"

namespace orvane {

// Stands in for the HID transport when simulation is on: the four HID ports
// for one simulated keyboard (and a second one in the "dual" scenario), which
// answers the vendor configuration protocol on usage page 0xFF1C and the
// Telink USB OTA protocol on 0xFFEF. The keyboard services run unchanged
// against it.
//
// Battery, firmware identity and attachment belong to the process; the
// 512-byte configuration space is shared with other processes through the
// scenario's state file, reloaded before every configuration read or write
// and rewritten after every write.
//
// Always owned by a shared_ptr (make()): channels, streams and the restart
// after an update hold it weakly, so that none of them keeps it alive.
class SimulatedKeyboardHub final : public KeyboardDiscoveryPort,
                                   public ReportChannelProvider,
                                   public KeyEventSource,
                                   public InputMonitoringPort,
                                   public std::enable_shared_from_this<SimulatedKeyboardHub> {
  struct Token {};

 public:
  using Scenario = SimulatedKeyboardScenario;
  using Report = std::vector<std::uint8_t>;

  static constexpr KeyboardID primaryKeyboardID{0x046A, 0x01E2, 0x03100000};
  static constexpr KeyboardID secondaryKeyboardID{0x046A, 0x01E2, 0x03200000};
  static constexpr KeyboardID unsupportedKeyboardID{0x046A, 0x0999, 0x03200000};
  static constexpr std::uint16_t vendorUsagePage = 0xFF1C;
  static constexpr std::uint16_t otaUsagePage = 0xFFEF;
  static constexpr std::size_t configurationSize = 512;

  // The update in progress on the keyboard's update interface.
  struct OTAState {
    bool started = false;
    std::vector<std::uint8_t> image;  // 0xFF where nothing arrived
    int highestIndex = -1;
    int packetErrors = 0;
    friend bool operator==(const OTAState&, const OTAState&) = default;
  };

  // `deviceID` defaults to the maker's vendor ID, the scenario model's product
  // ID and location 0x03100000. Reads (or creates) the state file when the
  // scenario names one. Never fails.
  static std::shared_ptr<SimulatedKeyboardHub> make(Scenario scenario, Diagnostics diagnostics,
                                                    std::optional<KeyboardID> deviceID = {});
  SimulatedKeyboardHub(Token, Scenario scenario, Diagnostics diagnostics,
                       std::optional<KeyboardID> deviceID);
  ~SimulatedKeyboardHub() override;
  SimulatedKeyboardHub(const SimulatedKeyboardHub&) = delete;
  SimulatedKeyboardHub& operator=(const SimulatedKeyboardHub&) = delete;

  const Scenario& scenario() const noexcept { return scenario_; }
  KeyboardID deviceID() const noexcept { return deviceID_; }
  // The hub of the second keyboard ("dual"), else null.
  const std::shared_ptr<SimulatedKeyboardHub>& secondary() const noexcept { return secondary_; }

  // The configuration space a new keyboard of `model` starts with: profile 1
  // active, three profiles, sleep timers 300 s and 30 min, effect codes the
  // model does not know replaced by its first effect.
  static std::vector<std::uint8_t> initialConfiguration(const KeyboardModel& model);

  // KeyboardDiscoveryPort
  std::vector<KeyboardSummary> keyboards() override;
  AsyncStream<std::vector<KeyboardSummary>> updates() override;
  // Never: a simulated keyboard comes and goes with all its interfaces at
  // once, so a list read from the hub is always complete.
  bool hotPlugWithin(std::chrono::nanoseconds window) override;

  // ReportChannelProvider. Fails with deviceNotFound when the keyboard is
  // away or is not one this hub simulates, interfaceNotFound when its summary
  // does not expose the page, accessDenied for the vendor page in "denied".
  std::shared_ptr<HIDReportChannel> openChannel(KeyboardID keyboard, std::uint16_t usagePage,
                                                std::uint8_t reportID,
                                                std::stop_token stop) override;

  // KeyEventSource: keeps the newest 512 events. Any identifier other than the
  // second keyboard's subscribes to this hub's keyboard.
  AsyncStream<Traced<KeyEvent>> keyEvents(KeyboardID keyboard) override;

  // InputMonitoringPort
  InputMonitoringStatus accessStatus() override;
  bool requestAccess(std::stop_token stop) override;

  // Simulation controls; any thread.
  void unplug();
  void plugIn();
  void pressKey(HIDUsage usage, bool isDown, std::uint64_t timestamp);

  // Inspection.
  int writeCount() const;
  std::vector<std::uint8_t> configurationBytes() const;
  std::uint16_t releaseNumber() const;
  std::uint32_t firmwareCRC() const;
  OTAState otaState() const;
  // The key-event streams open now: a key press reaches this many listeners.
  std::size_t keyListenerCount() const;

  // The replies to one report on a channel of `usagePage`.
  std::vector<Report> respond(std::span<const std::uint8_t> report, std::uint16_t usagePage);
  // One 64-byte reply: status 0x00 accepted, 0xFE bad checksum, 0xFF refused
  // (unsupported command, out-of-range or over-long read or write, a write
  // without its 0x55 marker, battery or status of a wired model, a request
  // shorter than 8 bytes).
  Report respondToVendorRequest(std::span<const std::uint8_t> request);
  // Exactly one reply per frame (Telink USB OTA target side).
  std::vector<Report> respondToOTAReport(std::span<const std::uint8_t> frame);

 private:
  struct Device {
    bool attached = false;
    std::uint16_t releaseNumber = 0;
    std::uint32_t crc = 0;
    std::vector<std::uint8_t> config;
    int battery = 0;
    bool charging = false;
    OTAState ota;
  };
  using ListContinuation = AsyncStream<std::vector<KeyboardSummary>>::Continuation;
  struct KeySubscriber {
    AsyncStream<Traced<KeyEvent>>::Continuation continuation;
    KeyCaptureDiagnostics observation;
  };
  struct State {
    Device device;
    std::map<std::uint64_t, ListContinuation> listSubscribers;
    std::map<std::uint64_t, KeySubscriber> keySubscribers;
    std::map<UUID, std::shared_ptr<SimulatedReportChannel>> channels;
    std::jthread reboot;
    int writes = 0;
    std::uint64_t nextSubscriber = 0;
  };

  // Callers hold mutex_.
  std::vector<KeyboardSummary> keyboardList(const Device& device) const;
  KeyboardSummary summary(const Device& device) const;
  void publishLocked(const std::vector<KeyboardSummary>& list);
  void handleVendorCommand(std::span<const std::uint8_t> request, Report& reply);
  void acceptOTAData(int length, std::span<const std::uint8_t> frame);
  std::optional<std::pair<std::uint16_t, std::uint32_t>> finishOTA(int lastIndex);

  std::vector<KeyboardSummary> currentList() const;
  void scheduleReboot(std::uint16_t release, std::uint32_t crc);
  // The restart's last step: unless `stop` was requested, the new firmware
  // identity and the keyboard back.
  void completeReboot(const std::stop_token& stop, std::uint16_t release, std::uint32_t crc);
  static void stopThread(std::jthread thread);

  const Scenario scenario_;
  const Diagnostics diagnostics_;
  const KeyboardID deviceID_;
  const std::optional<SimulatedKeyboardStateFile> stateFile_;
  std::shared_ptr<SimulatedKeyboardHub> secondary_;
  mutable std::mutex mutex_;
  State state_;
};

}  // namespace orvane
