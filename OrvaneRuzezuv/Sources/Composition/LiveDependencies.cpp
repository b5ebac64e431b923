#include <atomic>
#include <cstdint>
#include <span>
#include <stop_token>
#include <system_error>
#include <utility>

#include "Composition/AutostartLoginItem.hpp"
#include "Composition/CompositionRoot.hpp"
#include "Composition/DiagnosticsComposition.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvanePosix/Files.hpp"

// The live values of the features' dependency clients. Each member forwards
// to one of the root's services and adds only what is written here: the
// reads of the files the user picks, the admission of firmware writes and
// the firmware-activity guard around flashes, the fixed waits of the
// verifications and what differs in simulation. Members run on the calling
// (worker) thread and observe its task context's stop token; the admission
// runs on the main thread and never waits.

namespace orvane {
namespace {

constexpr std::chrono::seconds kVerifyTimeout = FirmwareClient::kVerifyTimeout;
constexpr std::chrono::seconds kVerifyPollInterval = FirmwareClient::kVerifyPollInterval;

std::stop_token currentStop() { return TaskContext::current().stopToken; }

// A file the user picked, read whole when it is a regular file of at most
// `limit` bytes; OrvaneError::storage with the reason otherwise.
std::string readChosenFile(const std::filesystem::path& file, std::size_t limit) {
  try {
    return readRegularFile(file, limit);
  } catch (const std::system_error& error) {
    throw OrvaneError::storage("无法读取 " + file.filename().string() + "：" +
                               fileErrorText(error.code().value()));
  }
}

std::span<const std::uint8_t> bytesOf(const std::string& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// Runs `hook` when it ends, however it ends.
class AfterEnd {
 public:
  explicit AfterEnd(const std::function<void()>& hook) : hook_(hook) {}
  ~AfterEnd() {
    if (!hook_) return;
    try {
      hook_();
    } catch (const std::exception&) {
      // A notification that failed changes nothing of the preset's outcome.
    }
  }
  AfterEnd(const AfterEnd&) = delete;
  AfterEnd& operator=(const AfterEnd&) = delete;

 private:
  const std::function<void()>& hook_;
};

}  // namespace

void CompositionRoot::installLiveDependencies(Dependencies& dependencies,
                                              std::shared_ptr<const UpdateController> updates,
                                              ApplicationHooks hooks) const {
  installDiagnosticsClient(dependencies, diagnostics_, paths_.diagnosticSaveDirectory,
                           std::move(hooks.chooseArchiveDestination));
  dependencies.userSettings = UserSettings(preferences_);
  dependencies.clock = systemClock();
  dependencies.now = [] {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  };
  dependencies.uuid = [] { return UUID::random(); };

  const bool simulating = simulation_ != nullptr;
  const std::shared_ptr<KeyboardStack> stack = stack_;

  if (!updates)
    updates =
        std::make_shared<const UpdateController>(UpdateFeed{}, EnvironmentVariables{}, version_);
  dependencies.appUpdateClient = AppUpdateClient{
      .snapshot = [updates] { return updates->snapshot(); },
      .setAutomaticallyChecks =
          [updates](bool enabled) { updates->setAutomaticallyChecks(enabled); },
      .setAutomaticallyDownloads =
          [updates](bool enabled) { updates->setAutomaticallyDownloads(enabled); },
      .checkForUpdates = [updates] { updates->checkForUpdates(); },
  };

  if (simulating) {
    // A simulated run never registers itself with the desktop: the switch
    // lives for this launch only, starting off.
    auto enabled = std::make_shared<std::atomic<bool>>(false);
    dependencies.loginItemClient = LoginItemClient{
        .isEnabled = [enabled] { return enabled->load(); },
        .setEnabled = [enabled](bool value) { enabled->store(value); },
    };
  } else {
    const AutostartLoginItem item(autostartDirectory_, executable_);
    dependencies.loginItemClient = LoginItemClient{
        .isEnabled = [item] { return item.isEnabled(); },
        .setEnabled = [item](bool value) { item.setEnabled(value); },
    };
  }

  dependencies.keyboardClient = KeyboardClient{
      .keyboards = [stack] { return stack->discovery()->keyboards(); },
      .updates = [stack] { return stack->services().keyboardUpdates(); },
      .vendorSnapshot =
          [stack](const KeyboardSummary& keyboard) {
            return stack->services().inspector().snapshot(keyboard);
          },
      .battery =
          [stack](const KeyboardSummary& keyboard) {
            return stack->services().inspector().battery(keyboard);
          },
      .firmwareStatus =
          [stack](const KeyboardSummary& keyboard) {
            return stack->services().inspector().firmwareStatus(keyboard);
          },
  };

  // Straight to the writer, not through keyboard automation: nothing is
  // published on the change feed or signalled for these.
  dependencies.configurationClient = ConfigurationClient{
      .configuration =
          [stack](const KeyboardSummary& keyboard) {
            return stack->services().inspector().configuration(keyboard);
          },
      .applyIntent =
          [stack](const ConfigurationIntent& intent, const KeyboardSummary& keyboard) {
            return stack->services().writer()->apply(intent, keyboard);
          },
  };

  // The shortcut actions offer the saved presets: tell the desktop after every
  // change, also a failed one (it may have changed something before
  // failing). A simulation's presets are not the user's.
  std::function<void()> presetsChanged = simulating ? nullptr : std::move(hooks.presetsChanged);
  dependencies.presetClient = PresetClient{
      .presets = [stack] { return stack->presets().list(); },
      .save =
          [stack, presetsChanged](const std::string& name, const ProfileSettings& settings,
                                  const KeyboardSummary& keyboard) {
            const AfterEnd refresh(presetsChanged);
            return stack->presets().save(name, settings, keyboard);
          },
      .deletePreset =
          [stack, presetsChanged](const UUID& id) {
            const AfterEnd refresh(presetsChanged);
            stack->presets().remove(id);
          },
      .importFile =
          [stack, presetsChanged](const std::filesystem::path& file) {
            const AfterEnd refresh(presetsChanged);
            return stack->presets().importPreset(
                readChosenFile(file, PresetClient::kImportFileLimit));
          },
  };

  dependencies.configurationChangeClient = ConfigurationChangeClient{
      .changes = [stack] { return stack->feed()->changes(); },
  };

  dependencies.automationEntriesClient = AutomationEntriesClient{
      .snapshot = [stack] { return std::optional(stack->entries()->snapshot()); },
      .activityUpdates = [stack] { return stack->entries()->activityUpdates(); },
      .setEnabled = [stack](AutomationEntry entry,
                            bool enabled) { stack->entries()->setEnabled(entry, enabled); },
      .installCommandLineTool = [stack] { stack->entries()->installCommandLineTool(); },
      .uninstallCommandLineTool = [stack] { stack->entries()->uninstallCommandLineTool(); },
      .registerMCP = [stack](MCPClient client) { stack->entries()->registerMCP(client); },
  };

  // The guidance only shows text, so a simulation shows it too: its denied
  // keyboard leads the user to the same window as a real one.
  std::function<void()> openAccessSettings = std::move(hooks.openAccessSettings);
  dependencies.keyTestClient = KeyTestClient{
      .accessStatus = [stack] { return stack->access()->accessStatus(); },
      .requestAccess = [stack] { return stack->access()->requestAccess(currentStop()); },
      .openAccessSettings =
          [open = std::move(openAccessSettings)] {
            if (open) open();
          },
      .keyEvents =
          [stack](const KeyboardID& keyboard) { return stack->keySource()->keyEvents(keyboard); },
      .suppressAppKeyEvents =
          [suppress = std::move(hooks.suppressAppKeyEvents)] {
            if (suppress) {
              suppress();
            } else {
              waitUntilStopped(currentStop());
            }
          },
  };

  // A write is admitted by the root's gate as the user confirms it (none once
  // a quit has begun), and its flash holds the keyboard's firmware-update
  // lease and busy mark from before the first byte until the write has
  // ended, however it ends.
  const std::shared_ptr<FirmwareWriteGate> writes = firmwareWrites_;
  dependencies.firmwareClient = FirmwareClient{
      .latestRelease =
          [stack](const KeyboardModel& model) {
            return stack->services().firmware().latestRelease(model, currentStop());
          },
      .download =
          [stack](const FirmwareRelease& release) {
            return stack->services().firmware().download(release, currentStop());
          },
      .loadLocal =
          [stack](const std::filesystem::path& file) {
            const std::string data = readChosenFile(file, FirmwareClient::kLocalFileLimit);
            return stack->services().firmware().loadLocalPackage(bytesOf(data), file.string());
          },
      .deviceFirmware =
          [stack](const KeyboardID& keyboard, const FirmwarePackage& package) {
            return stack->services().firmware().deviceFirmware(keyboard, package, currentStop());
          },
      .beginWrite = [writes] { return writes->admit(); },
      .flash =
          [stack](const KeyboardSummary& keyboard, const FirmwarePackage& package,
                  const FirmwareClient::Progress& progress) {
            const std::stop_token stop = currentStop();
            return stack->firmwareActivity()->withFirmwareUpdate(
                keyboard.id,
                [&] {
                  return stack->services().firmware().flash(keyboard, package, progress, stop);
                },
                stop);
          },
      .verifyAfterFlash =
          [stack](const KeyboardID& keyboard, const FirmwarePackage& package) {
            return stack->services().firmware().verifyAfterFlash(
                keyboard, package, kVerifyTimeout, kVerifyPollInterval, currentStop());
          },
  };

  const std::shared_ptr<const CustomFirmwareService> lab = customFirmware_;
  dependencies.customFirmwareClient = CustomFirmwareClient{
      .loadDefinitions = [lab] { return lab->loadDefinitions(); },
      .stockPackage =
          [lab](const FirmwareDefinition& definition) {
            return lab->stockPackage(definition, currentStop());
          },
      .importStock =
          [lab](const FirmwareDefinition& definition, const std::filesystem::path& file) {
            const std::string data = readChosenFile(file, CustomFirmwareClient::kImportFileLimit);
            return lab->importStock(definition, bytesOf(data), file.string());
          },
      .variants = [lab] { return lab->variants(); },
      .flashRecords = [lab] { return lab->flashRecords(); },
      .createVariant =
          [lab](const std::string& name, const FirmwareDefinition& definition,
                const std::optional<FirmwareVariant>& source) {
            return lab->createVariant(name, definition, source);
          },
      .saveVariant =
          [lab](const FirmwareVariant& variant, const FirmwareDefinition& definition,
                const std::optional<FirmwarePackage>& stock) {
            return lab->saveVariant(variant, definition, stock);
          },
      .deleteVariant = [lab](const UUID& id) { lab->deleteVariant(id); },
      .prepareInstall =
          [lab](const std::optional<FirmwareVariant>& variant, const FirmwareDefinition& definition,
                const FirmwarePackage& stock) {
            return lab->prepareInstall(variant, definition, stock);
          },
      .deviceFirmware =
          [stack](const KeyboardSummary& keyboard) {
            return stack->services().inspector().firmwareStatus(keyboard);
          },
      .beginWrite = [writes] { return writes->admit(); },
      .flash =
          [stack, lab](const CustomFirmwareInstall& install, const KeyboardSummary& keyboard,
                       const CustomFirmwareClient::Progress& progress) {
            const std::stop_token stop = currentStop();
            return stack->firmwareActivity()->withFirmwareUpdate(
                keyboard.id, [&] { return lab->flash(install, keyboard, progress, stop); }, stop);
          },
      .verify =
          [lab](const CustomFirmwareInstall& install, const KeyboardID& keyboard) {
            return lab->verify(install, keyboard, kVerifyTimeout, kVerifyPollInterval,
                               currentStop());
          },
      .definitionsFolder = paths_.userDefinitions,
  };
}

}  // namespace orvane
