#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Firmware/FirmwareRelease.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/FollowedConfiguration.hpp"
#include "OrvaneFeatures/Support/KeyboardSection.hpp"
#include "OrvaneFeatures/Support/Loadable.hpp"
#include "OrvaneFeatures/Support/Result.hpp"

namespace orvane {

// Included where the feature is built, not here: views include this header
// beside Qt's, whose `emit` keyword clashes with the diagnostics port's.
struct Dependencies;

// The overview of one keyboard on its page: what discovery reported, the last
// vendor read (battery, status block, every profile), the firmware status over
// the update interface and the model's newest official release. It reads them
// when the overview is first shown, on request and when the keyboard comes
// back, re-reads the battery of a wireless keyboard every 30 s while the
// overview is shown, and applies configuration changes made elsewhere to the
// shown snapshot without a new read.
//
// The per-keyboard page builds the state from the keyboard's summary, sends
// KeyboardUpdated when the summary changes or the keyboard goes away, and
// handles Delegate (a request to show another section). The application root
// sends ConfigurationSynchronized. The view sends Task, Refresh and Delegate.
class DeviceInfoFeature {
 public:
  struct State {
    explicit State(KeyboardSummary keyboard) : keyboard(std::move(keyboard)) {}

    KeyboardSummary keyboard;
    bool isConnected = true;
    // The last vendor read, kept up to date by battery reads and by
    // configuration changes made elsewhere. Its generation counts refreshes
    // and disconnections: every read result carries the value of its refresh
    // and is dropped when it differs.
    FollowedConfiguration<VendorSnapshot> vendor;
    Loadable<DeviceFirmwareStatus> firmware;
    // Loaded with no release when the catalog has none for the model.
    Loadable<std::optional<FirmwareRelease>> latestRelease;
    // When a vendor or battery read was last applied.
    std::optional<std::chrono::sys_seconds> lastUpdated;
    // The message of the last failed vendor read.
    std::optional<std::string> refreshError;

    // The keyboard's catalog row; null for a keyboard the catalog does not know.
    const KeyboardModel* model() const;
    // None until the newest release is loaded; then whether it is newer than
    // the keyboard's release number (false without a release or when its
    // version code does not parse).
    std::optional<bool> updateAvailable() const;

    friend bool operator==(const State&, const State&) = default;
  };

  // The view came into view; the effects it starts live while it stays.
  struct Task {};
  struct Refresh {};
  struct BatteryTick {};
  using VendorLoaded = FollowedConfiguration<VendorSnapshot>::Loaded;
  // A configuration change made elsewhere (editor, menu bar, automation).
  using ConfigurationSynchronized = orvane::ConfigurationSynchronized;
  struct BatteryLoaded {
    Result<BatteryStatus> result;
  };
  struct FirmwareLoaded {
    Result<DeviceFirmwareStatus> result;
    std::optional<KeyboardID> keyboard;
    std::optional<std::uint64_t> generation;
  };
  struct ReleaseLoaded {
    Result<std::optional<FirmwareRelease>> result;
    std::optional<KeyboardID> keyboard;
    std::optional<std::uint64_t> generation;
  };
  // The new summary, or none when the keyboard is no longer attached.
  struct KeyboardUpdated {
    std::optional<KeyboardSummary> keyboard;
  };
  // Asks the page to show another section; this feature does nothing with it.
  struct Show {
    KeyboardSection section;
    friend bool operator==(const Show&, const Show&) = default;
  };
  struct Delegate {
    std::variant<Show> action;
  };

  using Action =
      std::variant<Task, Refresh, BatteryTick, VendorLoaded, ConfigurationSynchronized,
                   BatteryLoaded, FirmwareLoaded, ReleaseLoaded, KeyboardUpdated, Delegate>;

  enum class CancelID { refresh, battery, release };

  // How often a shown wireless keyboard's battery is read again.
  static constexpr std::chrono::seconds kBatteryInterval{30};

  explicit DeviceInfoFeature(std::shared_ptr<const Dependencies> dependencies)
      : dependencies_(std::move(dependencies)) {}

  Effect<Action> reduce(State& state, const Action& action);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);
  E task(State& state);
  E refresh(State& state);
  E batteryTick(State& state);
  E vendorLoaded(State& state, const VendorLoaded& loaded);
  E keyboardUpdated(State& state, const KeyboardUpdated& updated);

  E tickEffect() const;
  E readEffect(const KeyboardSummary& keyboard, bool readFirmware, std::uint64_t revision,
               std::uint64_t generation) const;
  E releaseEffect(const KeyboardModel& model, const KeyboardSummary& keyboard,
                  std::uint64_t generation) const;
  E batteryEffect(const KeyboardSummary& keyboard) const;
  E resultEvent(DiagnosticOperation operation, DiagnosticOutcome outcome) const;

  std::shared_ptr<const Dependencies> dependencies_;
};

}  // namespace orvane
