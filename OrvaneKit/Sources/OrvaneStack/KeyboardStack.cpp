/*
 * Assembles a keyboard stack from Settings. It first checks the required parts, then builds either
 * the hidraw HID service or the simulated hub behind the discovery, channel, key-source and access
 * roles, and lets the caller veto by access status. Then come the firmware services, presets,
 * automation, optional automation entries, the control service and an optional socket server, each
 * later part taking references to earlier ones. SimulatedKeyboards::named ties a keyword to the
 * shared state file.
 */
#include "OrvaneStack/KeyboardStack.hpp"

#include <stdexcept>
#include <utility>

#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"
#include "OrvaneAdapters/HID/HidrawHIDService.hpp"
#include "OrvaneCore/Automation/NoCommandLineToolInstaller.hpp"
#include "OrvaneCore/Automation/NoMCPClientRegistry.hpp"
#include "OrvaneCore/Firmware/UnavailableFirmwareCatalog.hpp"

namespace orvane {

SimulatedKeyboards SimulatedKeyboards::named(std::string_view keyword,
                                             const SharedLocations& locations) {
  // An unknown keyword yields the default scenario; the shared state path is set here because
  // parsing never sets it.
  SimulatedKeyboardScenario scenario = parseSimulationScenario(keyword);
  scenario.sharedState = locations.simulatedStateFile();
  return {std::move(scenario)};
}

KeyboardStack::KeyboardStack(Settings settings) {
  // Checked before anything is built, so an invalid configuration creates no threads or devices.
  if (!settings.lock || !settings.presets || !settings.signals) {
    throw std::invalid_argument("a keyboard stack needs a device lock, a preset store and signals");
  }
  if (settings.entries && (!settings.entries->preferences || !settings.entries->activity)) {
    throw std::invalid_argument("automation entries need their preferences and activity stores");
  }

  // The HID side first: the access status is a question about it.
  if (auto* hidraw = std::get_if<HidrawKeyboards>(&settings.keyboards)) {
    // The event loop is created first and shared with the HID service that runs on it.
    loop_ = std::make_shared<HidrawEventLoop>(hidraw->threadName, settings.diagnostics);
    hidraw_ = std::make_shared<HidrawHIDService>(loop_, hidraw->vendorID);
    discovery_ = hidraw_;
    channels_ = hidraw_;
    keySource_ = hidraw_;
    access_ = hidraw_;
  } else {
    auto& simulated = std::get<SimulatedKeyboards>(settings.keyboards);
    // The scenario is moved out of the settings into the hub.
    hub_ = SimulatedKeyboardHub::make(std::move(simulated.scenario), settings.diagnostics);
    discovery_ = hub_;
    channels_ = hub_;
    keySource_ = hub_;
    access_ = hub_;
  }
  // Only checked, never asked for. A refusal leaves through here, and the
  // members built so far end on the way out.
  if (settings.admit) settings.admit(access_->accessStatus());

  // lock_ must be set before services_ is built below, which receives it.
  lock_ = std::move(settings.lock);
  signals_ = std::move(settings.signals);
  firmwareActivity_ = std::move(settings.firmwareActivity);
  // One UnavailableFirmwareCatalog object fills whichever of the two is missing.
  if (!settings.catalog || !settings.downloader) {
    auto unavailable = std::make_shared<UnavailableFirmwareCatalog>();
    if (!settings.catalog) settings.catalog = unavailable;
    if (!settings.downloader) settings.downloader = unavailable;
  }
  services_.emplace(discovery_, channels_, std::move(settings.catalog),
                    std::move(settings.downloader), settings.flasherTimeouts, lock_,
                    settings.diagnostics, std::move(settings.firmwareClock));
  // Without a feed from the caller, the stack uses a private one.
  feed_ = settings.feed ? std::move(settings.feed) : std::make_shared<ConfigurationChangeFeed>();
  presets_.emplace(std::move(settings.presets), std::move(settings.presetClock));
  // Automation is built from services_ and *presets_, so both must exist first.
  automation_.emplace(services_->makeAutomation(*presets_, firmwareActivity_, feed_, signals_,
                                                settings.timing,
                                                std::move(settings.automationClock)));
  if (settings.entries) {
    Entries& entries = *settings.entries;
    // Missing installer or registry parts are filled with objects that do nothing.
    if (!entries.installer) entries.installer = std::make_shared<NoCommandLineToolInstaller>();
    if (!entries.registry) entries.registry = std::make_shared<NoMCPClientRegistry>();
    entries_ = std::make_shared<AutomationEntries>(
        std::move(entries.preferences), std::move(entries.activity), signals_,
        std::move(entries.installer), std::move(entries.registry), entries.route,
        std::move(entries.now));
  }
  // entries_ stays null when no entries were configured.
  service_.emplace(*automation_, entries_, std::move(settings.version.app),
                   std::move(settings.version.build));
  if (settings.socketPath) {
    ControlSocketServer::Options options;
    // Tells the server which requests the control service answers at once.
    options.answersAtOnce = &ControlService::answersAtOnce;
    server_.emplace(std::move(*settings.socketPath), service_->socketHandler(), std::move(options));
  }
}

KeyboardStack::~KeyboardStack() = default;

}  // namespace orvane
