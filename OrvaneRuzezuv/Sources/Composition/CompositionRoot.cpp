/*
 * Wires the application's long-lived services together once, from the environment, and starts and
 * stops the control endpoint. live() builds in a fixed order: version and executable, then the
 * diagnostics runtime, locations, paths and shared stores. Next, one of two branches runs:
 * simulated keyboards, catalog and definitions with emptied preferences, or hidraw with the
 * official or refusing catalog and the definition folders. The cached catalog, the keyboard stack
 * and the custom-firmware service follow. start() registers automation and starts the relay and
 * the server, and stop() undoes them. The static helpers keep a simulation away from the user's
 * files.
 */
#include "Composition/CompositionRoot.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "Composition/AutostartLoginItem.hpp"
#include "Composition/DiagnosticsComposition.hpp"
#include "OrvaneAdapters/CustomFirmware/DirectoryFirmwareDefinitionSource.hpp"
#include "OrvaneAdapters/CustomFirmware/FileFirmwareFlashLog.hpp"
#include "OrvaneAdapters/CustomFirmware/FileFirmwareVariantStore.hpp"
#include "OrvaneAdapters/Firmware/CachedFirmwareCatalog.hpp"
#include "OrvaneAdapters/Firmware/OrvaneFirmwareCatalog.hpp"
#include "OrvaneAdapters/System/JsonFilePreferences.hpp"
#include "OrvaneControl/UserDirectories.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/UnavailableFirmwareCatalog.hpp"
#include "OrvaneSimulation/SimulatedFirmwareCatalog.hpp"
#include "OrvaneSimulation/SimulatedFirmwareDefinitions.hpp"
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"
#include "OrvaneStack/SharedFileStores.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {
namespace {

std::filesystem::path processExecutable() {
  std::error_code error;
  // When /proc/self/exe cannot be read, a fixed install path is used, so the login item and the
  // tool lookup still get an executable.
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path("/usr/lib/orvane-ruzezuv/OrvaneRuzezuv") : executable;
}

// The tool beside the application, when it is an executable file.
std::optional<std::string> bundledTool(const std::filesystem::path& executableDirectory) {
  const auto tool = executableDirectory / SymlinkCommandLineToolInstaller::kLinkName;
  // The tool must be a regular file this process may execute; a directory or a non-executable file
  // of that name gives none. stat follows symlinks, so a link to such a file counts.
  struct stat info {};
  if (::stat(tool.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (::access(tool.c_str(), X_OK) != 0) return std::nullopt;
  return tool.string();
}

// The store of the user settings as the features get it: a change that
// cannot be saved is logged here, and its holder tells the user.
class SaveFailureLoggingPreferences final : public PreferencesStore {
 public:
  SaveFailureLoggingPreferences(std::shared_ptr<PreferencesStore> store,
                                std::shared_ptr<DiagnosticsRuntime> diagnostics)
      : store_(std::move(store)), diagnostics_(std::move(diagnostics)) {}

  // Reads pass straight through to the wrapped store.
  std::optional<Json> value(std::string_view key) const override { return store_->value(key); }

  void setValue(std::string_view key, Json value) override {
    // Only OrvaneError is logged, to both logs, and then rethrown unchanged, so the setting still
    // sees the failure; other exceptions pass through without a log line.
    try {
      store_->setValue(key, std::move(value));
    } catch (const OrvaneError& error) {
      const std::string line = "setting " + std::string(key) + " not saved: " + error.what();
      diagnostics_->systemLog->write("settings", SystemLogLevel::error, line);
      diagnostics_->processLog->write("settings", SystemLogLevel::error, line);
      throw;
    }
  }

 private:
  std::shared_ptr<PreferencesStore> store_;
  std::shared_ptr<DiagnosticsRuntime> diagnostics_;
};

// The user settings' store outside simulation: the application's own domain.
std::shared_ptr<PreferencesStore> userPreferences(const SharedLocations& locations,
                                                  const EnvironmentVariables& environment) {
  // The user's own domain file, used only on the non-simulation path of live().
  return PreferencesStore::wrapping(JsonFilePreferences(UserDirectories::preferences(environment),
                                                        locations.preferencesDomain()));
}

}  // namespace

bool CompositionRoot::experimentalCustomFirmwareSwitch(std::string_view switches) {
  // Splits on commas and compares each piece whole. "a,customFirmware" matches on its second
  // piece; "customFirmware ,x" and "" never match.
  while (true) {
    const auto comma = switches.find(',');
    if (switches.substr(0, comma) == "customFirmware") return true;
    // The final piece has been compared, so the search ends without a match.
    if (comma == std::string_view::npos) return false;
    switches.remove_prefix(comma + 1);
  }
}

std::shared_ptr<SymlinkCommandLineToolInstaller> CompositionRoot::makeCommandLineToolInstaller(
    const SharedLocations& locations, const EnvironmentVariables& environment,
    const std::filesystem::path& executableDirectory) {
  // Looked up in both modes; when there is no usable tool, an empty optional is handed to the
  // installer.
  auto tool = bundledTool(executableDirectory);
  if (!locations.isSimulating()) {
    const auto home = SharedLocations::homeDirectory(environment);
    // Outside simulation, the link directory is chosen from whether a tool exists and from the
    // home directory.
    auto directory = SymlinkCommandLineToolInstaller::defaultInstallDirectory(tool, home);
    return std::make_shared<SymlinkCommandLineToolInstaller>(
        std::move(tool), std::move(directory),
        SymlinkCommandLineToolInstaller::defaultSearchDirectories(home), true);
  }
  // In simulation, the link goes to ORVANE_CLI_INSTALL_DIR, else to the data directory's "bin",
  // and the empty list means no other directory is searched.
  auto directory = environmentPath(environment, "ORVANE_CLI_INSTALL_DIR")
                       .value_or(locations.dataDirectory / "bin");
  return std::make_shared<SymlinkCommandLineToolInstaller>(
      std::move(tool), std::move(directory), std::vector<std::filesystem::path>{}, false);
}

std::shared_ptr<ClaudeMCPClientRegistry> CompositionRoot::makeMCPClientRegistry(
    const SharedLocations& locations, const EnvironmentVariables& environment) {
  if (!locations.isSimulating()) {
    // Outside simulation, the configurations are found through the real home and config-home
    // directories.
    return std::make_shared<ClaudeMCPClientRegistry>(ClaudeMCPClientRegistry::forUser(
        SharedLocations::homeDirectory(environment), UserDirectories::configHome(environment)));
  }
  // In simulation, each configuration path can be overridden on its own; otherwise it stays under
  // the simulation's data directory.
  return std::make_shared<ClaudeMCPClientRegistry>(
      environmentPath(environment, "ORVANE_CLAUDE_DESKTOP_CONFIG")
          .value_or(locations.dataDirectory / "Claude" / "claude_desktop_config.json"),
      environmentPath(environment, "ORVANE_CLAUDE_CODE_CONFIG")
          .value_or(locations.dataDirectory / "claude.json"));
}

std::shared_ptr<PreferencesStore> CompositionRoot::makeSimulationPreferences(
    const SharedLocations& locations, const EnvironmentVariables& environment) {
  // This guard keeps the removal below from ever reaching the user's own preferences domain.
  if (!locations.isSimulating()) {
    throw std::logic_error("only a simulation's preferences are emptied");
  }
  JsonFilePreferences domain(UserDirectories::preferences(environment),
                             locations.preferencesDomain());
  std::error_code ignored;
  // A removal failure is ignored; a domain that stays unwritable is covered by the catch below.
  std::filesystem::remove(domain.file(), ignored);
  // An unset ORVANE_EXPERIMENTAL reads as "", which never matches, so the switch is written as
  // false.
  const bool experimental = experimentalCustomFirmwareSwitch(
      SharedLocations::variable(environment, "ORVANE_EXPERIMENTAL").value_or(""));
  try {
    // The only key written, so every other setting reads as its default.
    domain.setValue(UserSettings::kExperimentalCustomFirmware.key, experimental);
  } catch (const OrvaneError&) {
    // A domain that cannot be written reads as the defaults.
  }
  return PreferencesStore::wrapping(std::move(domain));
}

CompositionRoot CompositionRoot::live(const EnvironmentVariables& environment, Options options) {
  CompositionRoot root;
  // Created first and held by shared pointer, so every copy of the root starts and cancels the
  // same task.
  root.relay_ = std::make_shared<SupervisedTask>();
  root.version_ = AppVersion::current();
  root.executable_ = options.executable ? *options.executable : processExecutable();
  const std::filesystem::path executableDirectory = root.executable_.parent_path();
  root.autostartDirectory_ = AutostartLoginItem::autostartDirectory(environment);

  const auto base = UserDirectories::data(environment);
  // Built before everything else because the adapters below each take `diagnostics`.
  root.diagnostics_ =
      makeDiagnosticsRuntime(base, environment, root.version_, std::move(options.diagnostics));
  const Diagnostics diagnostics = root.diagnostics_->diagnostics();

  root.locations_ = std::make_shared<const SharedLocations>(environment);
  const SharedLocations& locations = *root.locations_;
  root.paths_ = CompositionPaths::of(locations, environment, executableDirectory);
  // The lock, presets, signals and automation stores are shared on disk with the tool.
  const SharedFileStores stores = SharedFileStores::at(locations, environment, diagnostics);

  KeyboardStack::Keyboards keyboards;
  std::shared_ptr<FirmwareCatalogPort> catalog;
  std::shared_ptr<FirmwareDownloadPort> downloader;
  std::shared_ptr<FirmwareDefinitionSource> definitions;
  if (locations.simulation) {
    auto simulated = SimulatedKeyboards::named(*locations.simulation, locations);
    // One simulated object answers both as the catalog and as the downloader.
    auto stock = std::make_shared<SimulatedStockCatalog>(
        SimulatedFirmwareCatalog(simulated.scenario.model, kSimulatedCatalogVersion));
    catalog = stock;
    downloader = stock;
    definitions = std::make_shared<SimulatedFirmwareDefinitions>();
    keyboards = std::move(simulated);
    // The simulation's own domain, emptied on every launch.
    root.preferences_ = makeSimulationPreferences(locations, environment);
  } else {
    keyboards = HidrawKeyboards{};
    // With default Options there is no host, so the refusing catalog answers every request with
    // kNoCatalogText.
    if (options.catalogHost) {
      OrvaneFirmwareCatalog::Session session;
      session.catalogHost = *options.catalogHost;
      // firmwareCache is always set outside simulation, so this dereference holds.
      auto official = std::make_shared<OrvaneFirmwareCatalog>(
          std::move(session), *root.paths_.firmwareCache, diagnostics);
      catalog = official;
      downloader = official;
    } else {
      auto refusing = std::make_shared<UnavailableFirmwareCatalog>(kNoCatalogText);
      catalog = refusing;
      downloader = refusing;
    }
    // Bundled definitions are listed before the user's own folder.
    definitions = std::make_shared<DirectoryFirmwareDefinitionSource>(
        std::vector<DirectoryFirmwareDefinitionSource::Directory>{
            {*root.paths_.bundledDefinitions, FirmwareDefinitionDocument::Origin::bundled},
            {*root.paths_.userDefinitions, FirmwareDefinitionDocument::Origin::user},
        },
        diagnostics);
    root.preferences_ = userPreferences(locations, environment);
  }
  // Both branches' stores get the logging wrapper, so a failed save is always logged before it
  // reaches the setting.
  root.preferences_ =
      std::make_shared<SaveFailureLoggingPreferences>(root.preferences_, root.diagnostics_);
  // Only catalog listings are cached for kCatalogLifetime; the downloader reaches the stack
  // uncached.
  root.catalog_ = std::make_shared<CachedFirmwareCatalog>(std::move(catalog), kCatalogLifetime);

  root.stack_ = std::make_shared<KeyboardStack>(KeyboardStack::Settings{
      .keyboards = std::move(keyboards),
      .diagnostics = diagnostics,
      .catalog = root.catalog_,
      .downloader = std::move(downloader),
      .lock = stores.lock,
      .firmwareActivity = std::make_shared<FirmwareActivity>(stores.lock),
      .presets = stores.presets,
      .signals = stores.signals,
      .entries =
          KeyboardStack::Entries{
              .preferences = stores.automationPreferences,
              .activity = stores.activity,
              .installer =
                  makeCommandLineToolInstaller(locations, environment, executableDirectory),
              .registry = makeMCPClientRegistry(locations, environment),
              .route = AutomationRoute::viaApp,
          },
      .version = root.version_.controlVersion(),
      .socketPath = locations.socketPath(),
  });
  root.firmwareWrites_ = std::make_shared<FirmwareWriteGate>();
  // Only a simulated stack has a hub, so simulation_ stays null otherwise.
  if (root.stack_->hub())
    root.simulation_ = std::make_shared<SimulationControls>(root.stack_->hub());

  // The lab works over the stack's firmware service and records flashes to the history file,
  // keeping at most kFlashHistoryLimit entries.
  root.customFirmware_ = std::make_shared<const CustomFirmwareService>(
      root.stack_->services().firmware(), std::move(definitions),
      std::make_shared<FileFirmwareVariantStore>(root.paths_.variants(), diagnostics),
      std::make_shared<FileFirmwareFlashLog>(root.paths_.flashHistory(), kFlashHistoryLimit,
                                             diagnostics),
      &std::chrono::system_clock::now);
  return root;
}

CompositionRoot CompositionRoot::live(const EnvironmentVariables& environment) {
  // Uses default Options: /proc/self/exe, no catalog host and the default diagnostics outputs.
  return live(environment, Options{});
}

void CompositionRoot::log(SystemLogLevel level, std::string_view message) const noexcept {
  // The journal (or stderr) and the process's own log, which an export reads.
  diagnostics_->systemLog->write("control", level, message);
  diagnostics_->processLog->write("control", level, message);
}

void CompositionRoot::start(ShortcutDependencyManager* shortcuts) const {
  // The shortcut actions find keyboard automation only here, whether or not
  // a window is ever shown.
  if (shortcuts) shortcuts->add(automation());
  // The init-capture copies the automation value into the lambda, so the relay keeps its own copy
  // for as long as it runs.
  relay_->start([automation = automation()] { automation.relayExternalChanges(); });
  ControlSocketServer* server = controlServer();
  // Without a socket path, the endpoint is recorded as off and the relay is the only thing
  // started.
  if (!server) {
    entries()->setEndpoint(ControlEndpointStatus::off());
    return;
  }
  try {
    server->start();
    entries()->setEndpoint(ControlEndpointStatus::listening(server->path()));
  } catch (const ControlSocketServer::StartError& error) {
    // Another instance already holding the socket is logged at the standard level, not as an
    // error.
    if (error.is<ControlSocketServer::StartError::AlreadyRunning>()) {
      log(SystemLogLevel::standard, "control socket already served by another instance");
      entries()->setEndpoint(ControlEndpointStatus::servedByAnotherInstance(server->path()));
    } else {
      // Any other start failure is logged as an error, and its reason is kept on the endpoint.
      const std::string reason = error.what();
      log(SystemLogLevel::error, "control socket unavailable: " + reason);
      entries()->setEndpoint(ControlEndpointStatus::unavailable(server->path(), reason));
    }
  }
}

void CompositionRoot::stop() const noexcept {
  // The relay is cancelled before the server stops; the closing line is logged even when there was
  // no server.
  relay_->cancel();
  if (ControlSocketServer* server = controlServer()) server->stop();
  log(SystemLogLevel::standard, "control socket closed");
}

void CompositionRoot::flushDiagnostics() const noexcept {
  try {
    // A default stop_token is never requested, so only the flush's own time limit bounds the wait.
    diagnostics_->flush(std::stop_token{});
  } catch (const std::exception&) {
    // Bounded by the flush's own wait: what is not written by then stays
    // unwritten, and termination goes on.
  }
}

}  // namespace orvane
