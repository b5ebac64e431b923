#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/Domain/FirmwareIncompatibility.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneCore/Firmware/FirmwareRelease.hpp"
#include "OrvaneCore/Firmware/FlashOutcome.hpp"
#include "OrvaneCore/Firmware/FlashProgress.hpp"
#include "OrvaneCore/Support/CaseAccess.hpp"
#include "OrvaneFeatures/Support/AlertState.hpp"
#include "OrvaneFeatures/Support/BindingAction.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/Loadable.hpp"
#include "OrvaneFeatures/Support/Result.hpp"

namespace orvane {

// Included where the feature is built, not here: views include this header
// beside Qt's, whose `emit` keyword clashes with the diagnostics port's.
struct Dependencies;

// The official firmware update of one keyboard's page: the model's newest
// catalog release, a package downloaded from it or opened from an updater file
// the user picks, the keyboard's firmware read over the package's update
// interface, a confirmation, the flash with its progress, the wait for the
// rebooted keyboard and the comparison of its CRC with the image's.
//
// The per-keyboard page builds the state from the keyboard's summary, sends
// KeyboardUpdated when the summary changes or the keyboard goes away, and
// keeps the keyboard selected while State::isBusy() holds.
class FirmwareFeature {
 public:
  // Where the flash flow stands.
  struct Phase : CaseAccess<Phase> {
    struct Idle {
      friend bool operator==(const Idle&, const Idle&) = default;
    };
    // The image is being sent: reports sent so far, reports in all, percent.
    struct Flashing {
      int sent = 0;
      int total = 0;
      int percent = 0;
      friend bool operator==(const Flashing&, const Flashing&) = default;
    };
    // Everything was sent; the keyboard checks the image.
    struct VerifyingImage {
      friend bool operator==(const VerifyingImage&, const VerifyingImage&) = default;
    };
    // The flash ended so; the keyboard is awaited back.
    struct WaitingForReboot {
      FlashOutcome outcome = FlashOutcome::unconfirmed;
      friend bool operator==(const WaitingForReboot&, const WaitingForReboot&) = default;
    };
    // The keyboard came back reporting `firmware`; `matches` tells whether its
    // CRC is the image's.
    struct Finished {
      FlashOutcome outcome = FlashOutcome::unconfirmed;
      DeviceFirmwareStatus firmware;
      bool matches = false;
      friend bool operator==(const Finished&, const Finished&) = default;
    };
    struct Failed {
      std::string message;
      friend bool operator==(const Failed&, const Failed&) = default;
    };

    using Case = std::variant<Idle, Flashing, VerifyingImage, WaitingForReboot, Finished, Failed>;
    Case value;

    static Phase idle() { return of(Idle{}); }
    static Phase flashing(int sent, int total, int percent) {
      return of(Flashing{sent, total, percent});
    }
    static Phase verifyingImage() { return of(VerifyingImage{}); }
    static Phase waitingForReboot(FlashOutcome outcome) { return of(WaitingForReboot{outcome}); }
    static Phase finished(FlashOutcome outcome, DeviceFirmwareStatus firmware, bool matches) {
      return of(Finished{outcome, firmware, matches});
    }
    static Phase failed(std::string message) { return of(Failed{std::move(message)}); }

    friend bool operator==(const Phase&, const Phase&) = default;
  };

  // The confirm alert's button that starts the flash.
  enum class AlertAction { confirmFlash };

  struct State {
    explicit State(KeyboardSummary keyboard) : keyboard(std::move(keyboard)) {}

    KeyboardSummary keyboard;
    bool isConnected = true;
    // Loaded with no release when the catalog has none for the model.
    Loadable<std::optional<FirmwareRelease>> latest;
    Loadable<FirmwarePackage> package;
    // The keyboard's firmware as last read for the loaded package.
    Loadable<DeviceFirmwareStatus> deviceFirmware;
    Phase phase = Phase::idle();
    // Presents the file panel; the view writes false back when it closes.
    bool isImporting = false;
    std::optional<AlertState<AlertAction>> alert;

    // A flash is under way: flashing, the image being checked, or the
    // keyboard awaited back.
    bool isBusy() const;
    // Why the model's updates are not offered here; none for a model of the
    // supported family and for a keyboard the catalog does not know.
    std::optional<std::string> unsupportedReason() const;
    // Why the loaded package does not fit the keyboard; empty without one.
    std::vector<FirmwareIncompatibility> incompatibilities() const;
    // Whether the keyboard runs the loaded package's image; none unless both
    // are loaded.
    std::optional<bool> deviceMatchesPackage() const;
    // The keyboard reports the catalog release's version but runs another
    // image.
    bool isModifiedSameVersion() const;
    bool canFlash() const;

    friend bool operator==(const State&, const State&) = default;
  };

  struct Task {};
  struct RefreshLatest {};
  struct LatestLoaded {
    Result<std::optional<FirmwareRelease>> result;
  };
  struct DownloadTapped {};
  struct ImportTapped {};
  // What the file panel gave: the chosen file, or its error.
  struct LocalFileSelected {
    Result<std::filesystem::path> result;
  };
  struct PackageLoaded {
    Result<FirmwarePackage> result;
  };
  struct ReadDeviceFirmware {};
  struct DeviceFirmwareLoaded {
    Result<DeviceFirmwareStatus> result;
  };
  struct FlashTapped {};
  // One report of the flasher. The flasher waits for `delivered` before it
  // goes on, so that reports reach the state in order, each before the next
  // is sent and all before FlashFinished; the reducer resolves it.
  struct FlashProgress {
    orvane::FlashProgress progress;
    Reply<void> delivered;
  };
  struct FlashFinished {
    Result<FlashOutcome> result;
  };
  struct VerifyFinished {
    FlashOutcome outcome = FlashOutcome::unconfirmed;
    Result<DeviceFirmwareStatus> result;
  };
  // The new summary, or none when the keyboard is no longer attached.
  struct KeyboardUpdated {
    std::optional<KeyboardSummary> keyboard;
  };
  struct Alert {
    PresentationAction<AlertAction> action;
  };

  using Action = std::variant<BindingAction<State>, Task, RefreshLatest, LatestLoaded,
                              DownloadTapped, ImportTapped, LocalFileSelected, PackageLoaded,
                              ReadDeviceFirmware, DeviceFirmwareLoaded, FlashTapped, FlashProgress,
                              FlashFinished, VerifyFinished, KeyboardUpdated, Alert>;

  enum class CancelID { latest, package, device, flash };

  explicit FirmwareFeature(std::shared_ptr<const Dependencies> dependencies)
      : dependencies_(std::move(dependencies)) {}

  Effect<Action> reduce(State& state, const Action& action);

  // The confirmation asked before a flash, as the state stands now.
  static AlertState<AlertAction> confirmFlashAlert(const State& state);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);
  E packageLoaded(State& state, const PackageLoaded& loaded);
  E readDeviceFirmware(State& state);
  E confirmFlash(State& state);
  E flashFinished(State& state, const FlashFinished& finished);

  std::shared_ptr<const Dependencies> dependencies_;
};

}  // namespace orvane
