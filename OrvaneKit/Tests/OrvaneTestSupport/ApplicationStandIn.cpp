/*
 * Builds ApplicationStandIn's KeyboardStack from its Options and its own public stores, starts the
 * control server at once, and offers helpers that talk to it over the socket or hold a firmware
 * update. Construction relies on member order: the stores and directory_ exist before socket_ is
 * chosen, and socket_ is set before stack_ reads it. status and profile go through ask, so they
 * see exactly what a socket client sees.
 */
#include "OrvaneTestSupport/ApplicationStandIn.hpp"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "OrvaneCore/Automation/ProcessLocalSignals.hpp"
#include "OrvaneSimulation/SimulatedFirmwareCatalog.hpp"
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"

namespace orvane::testing {

namespace {

// One SimulatedStockCatalog object is passed as both catalog and downloader.
KeyboardStack::Settings settingsFor(ApplicationStandIn::Options options,
                                    const ApplicationStandIn& standIn, std::string socket) {
  // The application's catalog in simulation: the scenario model's stock
  // catalog serves as catalog and downloader.
  auto catalog = std::make_shared<SimulatedStockCatalog>(
      SimulatedFirmwareCatalog(options.scenario.model, 0x0118));
  // Entries stay empty unless withEntries, and then the service neither gates nor records. When
  // on, they use the public stores, and their clock always returns the epoch, so recorded times
  // are fixed.
  std::optional<KeyboardStack::Entries> entries;
  if (options.withEntries) {
    entries = KeyboardStack::Entries{
        .preferences = standIn.preferences,
        .activity = standIn.activity,
        .route = AutomationRoute::viaApp,
        .now = [] { return std::chrono::system_clock::time_point{}; },
    };
  }
  // lock is also the lock firmware was built over, so the stack and held firmware updates share
  // one lock.
  return KeyboardStack::Settings{
      .keyboards = SimulatedKeyboards{std::move(options.scenario)},
      .catalog = catalog,
      .downloader = catalog,
      .lock = standIn.lock,
      .firmwareActivity = standIn.firmware,
      .presets = standIn.presets,
      .signals = std::make_shared<ProcessLocalSignals>(),
      // The simulated hub lists its keyboards at once: nothing to wait for.
      .timing = KeyboardAutomation::Timing::immediate(),
      .entries = std::move(entries),
      .version = ControlVersion{"1.4.0", "140", 1},
      .socketPath = std::move(socket),
  };
}

}  // namespace

ApplicationStandIn::ApplicationStandIn() : ApplicationStandIn(Options{}) {}

// socket_ is filled before stack_ is built, which works only because socket_ is declared before
// stack_.
ApplicationStandIn::ApplicationStandIn(Options options)
    : socket_(options.socket ? *options.socket : directory_.file("control.sock")),
      stack_(settingsFor(std::move(options), *this, socket_)) {
  // A socket path is always given, so the server exists, and starting it here lets connect work as
  // soon as construction returns.
  stack_.server()->start();
}

ApplicationStandIn::~ApplicationStandIn() = default;

ControlClient ApplicationStandIn::connect(std::optional<std::string> client) const {
  // Each call opens a new connection, with 10 seconds passed as the client's time limit.
  return ControlClient(socket_, std::chrono::seconds(10), std::move(client));
}

ControlResponse ApplicationStandIn::ask(ControlMethod method, std::optional<ControlParams> params,
                                        std::optional<std::string> client) const {
  auto connection = connect(std::move(client));
  return connection.request(method, std::move(params));
}

ProfilePreset ApplicationStandIn::addPreset(std::string name,
                                            std::optional<std::uint16_t> productID,
                                            ProfileSettings settings) {
  ProfilePreset preset(UUID::random(), std::move(name),
                       std::chrono::sys_seconds(std::chrono::seconds(1'767'225'600)), productID,
                       settings);
  presets->save(preset);
  return preset;
}

void ApplicationStandIn::holdFirmwareUpdate() {
  std::promise<void> started;
  auto begun = started.get_future();
  // The thread holds withFirmwareUpdate for the primary keyboard and blocks on a predicate that
  // never turns true, so only a stop request ends the wait. update_'s destructor sends that
  // request and joins.
  update_ = std::jthread([this, started = std::move(started)](std::stop_token stop) mutable {
    firmware->withFirmwareUpdate(SimulatedKeyboardHub::primaryKeyboardID,
                                 [&] {
                                   // Tells the caller that the update is now in progress.
                                   started.set_value();
                                   std::mutex mutex;
                                   std::condition_variable_any condition;
                                   std::unique_lock hold(mutex);
                                   condition.wait(hold, stop, [] { return false; });
                                   return 0;
                                 },
                                 {});
  });
  // Returns only after the update has begun, so the caller's next step sees it held.
  begun.wait();
}

ControlStatus ApplicationStandIn::status() const {
  const auto response = ask(ControlMethod::status);
  // A failed response, or one missing its result or status, becomes a runtime_error instead of an
  // empty status.
  if (!response.ok || !response.result || !response.result->status) {
    throw std::runtime_error("the stand-in gave no status");
  }
  return *response.result->status;
}

ControlProfile ApplicationStandIn::profile(std::int64_t number) const {
  // Profiles are matched by their number field, not by position. A missing list yields no match
  // and throws below.
  for (const auto& profile : status().profiles.value_or(std::vector<ControlProfile>{})) {
    if (profile.profile == number) return profile;
  }
  throw std::runtime_error("no such profile");
}

}  // namespace orvane::testing
