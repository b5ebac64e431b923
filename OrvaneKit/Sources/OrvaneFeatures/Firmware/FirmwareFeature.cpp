/*
 * Reduces the firmware screen's actions: it reads the latest catalog release, gets a package by
 * download or from a local file, reads the connected keyboard's firmware to compare, then, after
 * an alert confirms, flashes the package and verifies the device after its reboot. State keeps
 * loadables for the release, the package and the device's firmware, plus a phase. Derived checks
 * such as isBusy and canFlash gate each step. Every client call runs as an effect under a CancelID
 * and sends its result back only if not stopped. Flashing and verifying share CancelID::flash, and
 * only the write holds a FirmwareWritePermit. reduce wraps core with the binding reducer and the
 * alert presentation.
 */
#include "OrvaneFeatures/Firmware/FirmwareFeature.hpp"

#include <utility>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/FirmwareWritePermit.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/FlashPhase.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"
#include "OrvanePresentation/DomainLabels.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

namespace {

// Looks up the model row by vendor and product ID; null for a keyboard with no row.
const KeyboardModel* modelOf(const KeyboardSummary& keyboard) {
  return KeyboardModel::findRow(keyboard.id.vendorID, keyboard.id.productID);
}

}  // namespace

// MARK: Derived values

bool FirmwareFeature::State::isBusy() const {
  // Busy only while flashing, waiting for the reboot or verifying; loading a package or reading
  // the device does not count.
  return phase.is<Phase::Flashing>() || phase.is<Phase::WaitingForReboot>() ||
         phase.is<Phase::VerifyingImage>();
}

std::optional<std::string> FirmwareFeature::State::unsupportedReason() const {
  const KeyboardModel* model = modelOf(keyboard);
  // A keyboard with no model row gives no reason here; RefreshLatest fails for it instead.
  if (model == nullptr) return std::nullopt;
  return orvane::unsupportedReason(model->firmwareFamily);
}

std::vector<FirmwareIncompatibility> FirmwareFeature::State::incompatibilities() const {
  const FirmwarePackage* loaded = package.value();
  // No package loaded means no incompatibilities, so canFlash's last check passes only once its
  // earlier check for a package has already been met.
  return loaded == nullptr ? std::vector<FirmwareIncompatibility>{}
                           : loaded->incompatibilities(keyboard);
}

std::optional<bool> FirmwareFeature::State::deviceMatchesPackage() const {
  const FirmwarePackage* loaded = package.value();
  const DeviceFirmwareStatus* device = deviceFirmware.value();
  // Unknown (nullopt) unless both the package and the device read are loaded; otherwise true when
  // the package's embedded CRC equals the device's CRC.
  if (loaded == nullptr || device == nullptr) return std::nullopt;
  return loaded->image.embeddedCRC == device->crc;
}

bool FirmwareFeature::State::isModifiedSameVersion() const {
  // Only a known mismatch goes on; this also ensures package.value() below is not null, since
  // false needs both loaded.
  if (deviceMatchesPackage() != std::optional<bool>(false)) return false;
  const auto* catalog =
      std::get_if<FirmwarePackage::Source::Catalog>(&package.value()->source.value);
  if (catalog == nullptr) return false;
  const auto version = catalog->release.version();
  // A catalog package whose version code equals the keyboard's release number, yet whose CRC
  // differs: the device runs a modified build of that same version.
  return version && version->code == keyboard.releaseNumber;
}

bool FirmwareFeature::State::canFlash() const {
  // Checked in order: supported model, connected, not busy, package loaded, no incompatibilities.
  if (unsupportedReason()) return false;
  if (!isConnected || isBusy() || package.value() == nullptr) return false;
  return incompatibilities().empty();
}

AlertState<FirmwareFeature::AlertAction> FirmwareFeature::confirmFlashAlert(const State& state) {
  const FirmwarePackage* package = state.package.value();
  // The size is the image's firmware byte count; with no package both the name and the size fall
  // back to empty and 0.
  std::string message = "将向 " + state.keyboard.displayName() + " 写入 " +
                        (package ? package->displayName() : std::string()) + "（" +
                        std::to_string(package ? package->image.firmware.size() : 0) + " 字节）。";
  if (state.isModifiedSameVersion()) {
    message += "设备当前运行的是同版本号的修改版固件，刷写后将恢复为原厂镜像。";
  }
  message += "升级约需 30 秒，期间请勿拔线、断电或让电脑休眠。完成后键盘会自动重启。";
  // The title asks about re-flashing only when the device is known to match; a mismatch or an
  // unknown state asks about upgrading.
  return AlertState<AlertAction>{
      .title = state.deviceMatchesPackage() == std::optional<bool>(true)
                   ? "设备已是该固件，确定重新刷写？"
                   : "确定升级固件？",
      .message = std::move(message),
      .buttons = {{"开始升级", AlertButtonRole::destructive, AlertAction::confirmFlash},
                  {"取消", AlertButtonRole::cancel, std::nullopt}},
  };
}

// MARK: Reducer

FirmwareFeature::E FirmwareFeature::reduce(State& state, const Action& action) {
  // Binding actions are handled by bindingReducer; core sees each action under presentingAlert,
  // which owns State::alert.
  return combine(state, action, bindingReducer<State>(),
                 presentingAlert<&State::alert, Alert>(
                     [this](State& s, const Action& a) { return core(s, a); }));
}

FirmwareFeature::E FirmwareFeature::core(State& state, const Action& action) {
  const KeyboardModel* model = modelOf(state.keyboard);
  // Computed once before the action is handled; true only for a known model that has an
  // unsupported reason.
  const bool unsupported = model != nullptr && state.unsupportedReason().has_value();
  return std::visit(
      Overloaded{
          [](const BindingAction<State>&) -> E { return {}; },
          [&](const Task&) -> E {
            // Loading with nothing under way is a catalog read that the
            // screen's leaving cancelled: it starts again when the screen
            // returns instead of leaving the spinner for good.
            if (state.latest.isIdle() || state.latest.isLoading()) return E::send(RefreshLatest{});
            return {};
          },
          [&](const RefreshLatest&) -> E {
            // No model row: the release fails at once with the unsupported-model message and no
            // client call is made.
            if (model == nullptr) {
              state.latest = Loadable<std::optional<FirmwareRelease>>::failed(
                  message(OrvaneError::unsupportedModel()));
              return {};
            }
            state.latest = Loadable<std::optional<FirmwareRelease>>::loading();
            return E::run(
                [client = dependencies_->firmwareClient, model = *model](Send<Action> send,
                                                                         std::stop_token stop) {
                  auto result = resultOf([&] { return client.latestRelease(model); });
                  // A result that arrives after a stop is dropped, so a superseded or cancelled
                  // read never lands in state.
                  if (!stop.stop_requested()) send(LatestLoaded{std::move(result)});
                },
                {.id = CancelID::latest, .cancelInFlight = true});
          },
          [&](const LatestLoaded& loaded) -> E {
            using Release = std::optional<FirmwareRelease>;
            // A loaded release may be an empty optional (no release found); only an Error fails
            // the load.
            if (const auto* release = std::get_if<Release>(&loaded.result)) {
              state.latest = Loadable<Release>::loaded(*release);
            } else {
              state.latest =
                  Loadable<Release>::failed(std::get<Error>(loaded.result).userFacingMessage());
            }
            return {};
          },
          [&](const DownloadTapped&) -> E {
            const auto* latest = state.latest.value();
            // Needs a loaded latest that holds a release; nothing happens while busy or for an
            // unsupported model.
            if (latest == nullptr || !latest->has_value() || state.isBusy() || unsupported) {
              return {};
            }
            // Any earlier package is replaced by loading; download and import share
            // CancelID::package.
            state.package = Loadable<FirmwarePackage>::loading();
            return E::run(
                [client = dependencies_->firmwareClient, release = **latest](Send<Action> send,
                                                                             std::stop_token stop) {
                  auto result = resultOf([&] { return client.download(release); });
                  if (!stop.stop_requested()) send(PackageLoaded{std::move(result)});
                },
                {.id = CancelID::package, .cancelInFlight = true});
          },
          [&](const ImportTapped&) -> E {
            if (state.isBusy() || unsupported) return {};
            // Only raises isImporting; no file is read here.
            state.isImporting = true;
            return {};
          },
          [&](const LocalFileSelected& selected) -> E {
            // Ignored while busy, so the package cannot change during a flash.
            if (state.isBusy()) return {};
            const auto* file = std::get_if<std::filesystem::path>(&selected.result);
            if (file == nullptr) {
              state.package = Loadable<FirmwarePackage>::failed(
                  std::get<Error>(selected.result).userFacingMessage());
              return {};
            }
            state.package = Loadable<FirmwarePackage>::loading();
            return E::run(
                [client = dependencies_->firmwareClient, file = *file](Send<Action> send,
                                                                       std::stop_token stop) {
                  auto result = resultOf([&] { return client.loadLocal(file); });
                  if (!stop.stop_requested()) send(PackageLoaded{std::move(result)});
                },
                {.id = CancelID::package, .cancelInFlight = true});
          },
          [&](const PackageLoaded& loaded) { return packageLoaded(state, loaded); },
          [&](const ReadDeviceFirmware&) { return readDeviceFirmware(state); },
          [&](const DeviceFirmwareLoaded& loaded) -> E {
            if (const auto* status = std::get_if<DeviceFirmwareStatus>(&loaded.result)) {
              state.deviceFirmware = Loadable<DeviceFirmwareStatus>::loaded(*status);
            } else {
              state.deviceFirmware = Loadable<DeviceFirmwareStatus>::failed(
                  std::get<Error>(loaded.result).userFacingMessage());
            }
            return {};
          },
          [&](const FlashTapped&) -> E {
            // canFlash already requires a package. Flashing waits for the alert, and confirmFlash
            // checks again, since state may change while the alert is up.
            if (!state.canFlash() || state.package.value() == nullptr) return {};
            state.alert = confirmFlashAlert(state);
            return {};
          },
          [&](const FlashProgress& reported) -> E {
            // Reduced: the flasher may go on.
            Reply<void>(reported.delivered).succeed();
            // The phase follows each report, so isBusy stays true throughout the write.
            state.phase = flashPhase<Phase>(reported.progress);
            return {};
          },
          [&](const FlashFinished& finished) { return flashFinished(state, finished); },
          [&](const VerifyFinished& verified) -> E {
            if (const auto* status = std::get_if<DeviceFirmwareStatus>(&verified.result)) {
              const FirmwarePackage* package = state.package.value();
              // The package's CRC is checked against the read just made; with no package loaded
              // this counts as no match.
              const bool matches = package != nullptr && package->image.embeddedCRC == status->crc;
              state.deviceFirmware = Loadable<DeviceFirmwareStatus>::loaded(*status);
              state.phase = Phase::finished(verified.outcome, *status, matches);
            } else {
              // The write succeeded but the read failed, so the phase fails with a prefix saying
              // the flash itself was done.
              state.phase = Phase::failed("刷写已完成，但重新读取设备固件失败：" +
                                          std::get<Error>(verified.result).userFacingMessage());
            }
            return {};
          },
          [&](const KeyboardUpdated& updated) -> E {
            const bool wasConnected = state.isConnected;
            // A missing keyboard only marks the screen disconnected; the last summary is kept.
            state.isConnected = updated.keyboard.has_value();
            if (updated.keyboard) state.keyboard = *updated.keyboard;
            // While busy, the flash's own steps handle the reboot, so nothing further is started.
            if (state.isBusy()) return {};
            // Only a reconnect (false to true) reads the device again; readDeviceFirmware itself
            // checks for a package.
            if (!wasConnected && state.isConnected) return E::send(ReadDeviceFirmware{});
            return {};
          },
          [&](const Alert& alert) -> E {
            // Only an AlertAction, the confirm button, flashes; any other alert action does
            // nothing.
            if (std::holds_alternative<AlertAction>(alert.action)) return confirmFlash(state);
            return {};
          },
      },
      action);
}

FirmwareFeature::E FirmwareFeature::packageLoaded(State& state, const PackageLoaded& loaded) {
  // Ignored while busy, so a late load cannot replace the package being written.
  if (state.isBusy()) return {};
  if (const auto* package = std::get_if<FirmwarePackage>(&loaded.result)) {
    state.package = Loadable<FirmwarePackage>::loaded(*package);
  } else {
    state.package =
        Loadable<FirmwarePackage>::failed(std::get<Error>(loaded.result).userFacingMessage());
  }
  // Any finished or failed outcome of the previous package is cleared.
  state.phase = Phase::idle();
  // What was read of the keyboard belongs to the previous package: the match,
  // the "modified" note and the alert's title must not come from it. A read
  // for that package still under way is dropped with it.
  state.deviceFirmware = Loadable<DeviceFirmwareStatus>::idle();
  E forget = E::cancel(CancelID::device);
  // A failed load only cancels the device read; a loaded package also starts a new read for it.
  if (state.package.value() == nullptr) return forget;
  return E::merge(std::move(forget), E::send(ReadDeviceFirmware{}));
}

FirmwareFeature::E FirmwareFeature::readDeviceFirmware(State& state) {
  const FirmwarePackage* package = state.package.value();
  // Reads only with a package, a connected keyboard, nothing busy, and a keyboard that exposes the
  // image's usage page.
  if (package == nullptr || !state.isConnected || state.isBusy() ||
      !state.keyboard.exposes(package->image.usagePage)) {
    return {};
  }
  state.deviceFirmware = Loadable<DeviceFirmwareStatus>::loading();
  return E::run(
      [client = dependencies_->firmwareClient, keyboard = state.keyboard.id, package = *package](
          Send<Action> send, std::stop_token stop) {
        auto result = resultOf([&] { return client.deviceFirmware(keyboard, package); });
        if (!stop.stop_requested()) send(DeviceFirmwareLoaded{std::move(result)});
      },
      {.id = CancelID::device, .cancelInFlight = true});
}

FirmwareFeature::E FirmwareFeature::confirmFlash(State& state) {
  const FirmwarePackage* package = state.package.value();
  if (!state.canFlash() || package == nullptr) return {};
  // Decided with the confirmation: a quit either waits for this write from
  // now on, or has begun already and nothing of the write may run.
  std::optional<FirmwareWritePermit> permit = dependencies_->firmwareClient.beginWrite();
  if (!permit) {
    // Refused: the phase fails with the refusal text and nothing is written.
    state.phase = Phase::failed(FirmwareWritePermit::kRefusedText);
    return {};
  }
  // Set before the first report arrives, so isBusy holds from the moment of confirmation.
  state.phase = Phase::flashing(0, 0, 0);
  // The permit goes with the body's captures, once the write has ended.
  return E::run(
      [client = dependencies_->firmwareClient, keyboard = state.keyboard, package = *package,
       permit = std::move(*permit)](Send<Action> send, std::stop_token stop) {
        // Called on this worker, the writing thread: it waits until the store
        // has reduced the report, and gives up as soon as the flash is
        // cancelled (the report is then dropped and never reduced).
        const FirmwareClient::Progress progress = [&](const orvane::FlashProgress& reported) {
          Reply<void> delivered;
          send(FlashProgress{reported, delivered});
          // Blocks until the reducer's FlashProgress case succeeds the reply, or until the flash
          // is stopped.
          delivered.wait(stop);
        };
        auto result = resultOf([&] { return client.flash(keyboard, package, progress); });
        // A stopped flash sends no FlashFinished, so its outcome never reaches state.
        if (!stop.stop_requested()) send(FlashFinished{std::move(result)});
      },
      {.id = CancelID::flash});
}

FirmwareFeature::E FirmwareFeature::flashFinished(State& state, const FlashFinished& finished) {
  const auto* outcome = std::get_if<FlashOutcome>(&finished.result);
  if (outcome == nullptr) {
    // On failure the device is read again, to show what it runs now; readDeviceFirmware accepts
    // this, since a failed phase is not busy.
    state.phase = Phase::failed(std::get<Error>(finished.result).userFacingMessage());
    return E::send(ReadDeviceFirmware{});
  }
  const FirmwarePackage* package = state.package.value();
  if (package == nullptr) return {};
  // Waiting for the reboot keeps isBusy true while the device is verified.
  state.phase = Phase::waitingForReboot(*outcome);
  return E::run(
      [client = dependencies_->firmwareClient, keyboard = state.keyboard.id, package = *package,
       outcome = *outcome](Send<Action> send, std::stop_token stop) {
        // The verify runs under CancelID::flash, so cancelling the flash also stops it; the
        // outcome travels with the result for Phase::finished.
        auto result = resultOf([&] { return client.verifyAfterFlash(keyboard, package); });
        if (!stop.stop_requested()) send(VerifyFinished{outcome, std::move(result)});
      },
      {.id = CancelID::flash});
}

}  // namespace orvane
