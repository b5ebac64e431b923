/*
 * Reducer for the keyboard overview: core dispatches each action to a handler that changes State
 * and returns effects. The effects call the keyboard and firmware clients and send their results
 * back as actions. Refresh starts a read on state.vendor, which hands out a revision and a
 * generation. Results carrying a generation or keyboard that no longer matches are dropped, and a
 * disconnection abandons the read. Effects capture the clients and the keyboard by value, never
 * the state, so a result changes state only through the action it sends.
 */
#include "OrvaneFeatures/DeviceInfo/DeviceInfoFeature.hpp"

#include <algorithm>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"
#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

namespace {

// A result that carries no generation is never filtered; one that does must match exactly. For
// example, a FirmwareLoaded from generation 4 that arrives after a refresh moved vendor to 5 is
// dropped.
bool passes(const std::optional<std::uint64_t>& carried, std::uint64_t current) {
  return !carried || *carried == current;
}

bool passes(const std::optional<KeyboardID>& carried, const KeyboardID& current) {
  return !carried || *carried == current;
}

std::string unsupportedModelMessage() { return message(OrvaneError::unsupportedModel()); }

}  // namespace

const KeyboardModel* DeviceInfoFeature::State::model() const {
  return KeyboardModel::findRow(keyboard.id.vendorID, keyboard.id.productID);
}

// None while latestRelease holds no value. A loaded "no release" or an unparsable version gives
// false. Otherwise the keyboard's release number is compared with the version code: 261 against
// 262 gives true.
std::optional<bool> DeviceInfoFeature::State::updateAvailable() const {
  const auto* loaded = latestRelease.value();
  if (loaded == nullptr) return std::nullopt;
  if (!loaded->has_value()) return false;
  const auto version = (*loaded)->version();
  if (!version) return false;
  return keyboard.releaseNumber < version->code;
}

DeviceInfoFeature::E DeviceInfoFeature::reduce(State& state, const Action& action) {
  return core(state, action);
}

DeviceInfoFeature::E DeviceInfoFeature::core(State& state, const Action& action) {
  // Every Action alternative has its own lambda here, so a new alternative without one fails to
  // compile.
  return std::visit(
      Overloaded{
          [&](const Task&) { return task(state); },
          [&](const Refresh&) { return refresh(state); },
          [&](const BatteryTick&) { return batteryTick(state); },
          [&](const VendorLoaded& loaded) { return vendorLoaded(state, loaded); },
          [&](const ConfigurationSynchronized& synchronized) -> E {
            // Applied without a new read; a read under way is dropped when it
            // comes (the firmware read beside it still counts).
            if (synchronized.keyboard == state.keyboard.id)
              state.vendor.follow(synchronized.change);
            return {};
          },
          [&](const BatteryLoaded& loaded) -> E {
            // A battery result only patches a snapshot that is already shown on a connected
            // keyboard. A failed battery read changes nothing and sets no refresh error.
            const auto* battery = std::get_if<BatteryStatus>(&loaded.result);
            auto* snapshot = state.vendor.value();
            if (battery == nullptr || !state.isConnected || snapshot == nullptr) return {};
            *snapshot = snapshot->replacing(*battery);
            state.lastUpdated = dependencies_->now();
            return {};
          },
          [&](const FirmwareLoaded& loaded) -> E {
            if (!passes(loaded.generation, state.vendor.generation) || !state.isConnected ||
                !passes(loaded.keyboard, state.keyboard.id)) {
              return {};
            }
            // A failure replaces the field only when it shows nothing yet, so a failed re-read
            // keeps the last good status visible.
            if (const auto* status = std::get_if<DeviceFirmwareStatus>(&loaded.result)) {
              state.firmware = Loadable<DeviceFirmwareStatus>::loaded(*status);
            } else if (state.firmware.value() == nullptr) {
              state.firmware = Loadable<DeviceFirmwareStatus>::failed(
                  std::get<Error>(loaded.result).userFacingMessage());
            }
            return {};
          },
          [&](const ReleaseLoaded& loaded) -> E {
            if (!passes(loaded.generation, state.vendor.generation) || !state.isConnected ||
                !passes(loaded.keyboard, state.keyboard.id)) {
              return {};
            }
            using Release = std::optional<FirmwareRelease>;
            // A loaded empty optional means the catalog has no release for the model; this is a
            // success, not an error.
            if (const auto* release = std::get_if<Release>(&loaded.result)) {
              state.latestRelease = Loadable<Release>::loaded(*release);
            } else if (state.latestRelease.value() == nullptr) {
              state.latestRelease =
                  Loadable<Release>::failed(std::get<Error>(loaded.result).userFacingMessage());
            }
            return {};
          },
          [&](const KeyboardUpdated& updated) { return keyboardUpdated(state, updated); },
          [](const Delegate&) -> E { return {}; },
      },
      action);
}

// Sends a Refresh on the first showing (vendor idle) or when a field was left loading. The battery
// ticker is started on every Task either way.
DeviceInfoFeature::E DeviceInfoFeature::task(State& state) {
  // A read that the overview's leaving cancelled left its field loading, with
  // nothing on the way to end it: coming back starts the reads again, so that
  // no value stays on a spinner for good.
  const bool unfinished =
      state.vendor.isLoading() || state.firmware.isLoading() || state.latestRelease.isLoading();
  E first = state.vendor.isIdle() || unfinished ? E::send(Refresh{}) : E{};
  return E::merge(std::move(first), tickEffect());
}

DeviceInfoFeature::E DeviceInfoFeature::refresh(State& state) {
  // A disconnected keyboard is not read; the reconnection in keyboardUpdated sends its own
  // Refresh.
  if (!state.isConnected) return {};
  const KeyboardModel* model = state.model();
  if (model == nullptr) {
    // An unknown model fails vendor and firmware with the same message and starts no effects;
    // latestRelease is left as it was.
    const std::string message = unsupportedModelMessage();
    state.vendor = Loadable<VendorSnapshot>::failed(message);
    state.firmware = Loadable<DeviceFirmwareStatus>::failed(message);
    return {};
  }
  // Firmware status is read only for models with an update interface; for others the firmware
  // field is never set loading here.
  const bool readFirmware = model->ota.has_value();
  // The revision and generation handed out here travel with the read and are checked when its
  // results come back.
  const auto [revision, generation] = state.vendor.startRead();
  // A spinner only when nothing is shown; a re-read keeps the old firmware status and release
  // visible meanwhile.
  if (readFirmware && state.firmware.value() == nullptr) {
    state.firmware = Loadable<DeviceFirmwareStatus>::loading();
  }
  state.refreshError.reset();
  if (state.latestRelease.value() == nullptr) {
    state.latestRelease = Loadable<std::optional<FirmwareRelease>>::loading();
  }
  // Both effects carry the same generation, so a later refresh or a disconnection voids vendor,
  // firmware and release results together.
  return E::merge(readEffect(state.keyboard, readFirmware, revision, generation),
                  releaseEffect(*model, state.keyboard, generation));
}

DeviceInfoFeature::E DeviceInfoFeature::batteryTick(State& state) {
  const KeyboardModel* model = state.model();
  // Only a wireless keyboard with a known model and a loaded snapshot is polled, because the
  // battery result has to be written into that snapshot.
  if (!state.isConnected || model == nullptr || !model->isWireless ||
      state.vendor.value() == nullptr) {
    return {};
  }
  return batteryEffect(state.keyboard);
}

DeviceInfoFeature::E DeviceInfoFeature::vendorLoaded(State& state, const VendorLoaded& loaded) {
  using Verdict = FollowedConfiguration<VendorSnapshot>::Verdict;
  const Verdict verdict = state.vendor.judge(loaded.revision, loaded.generation);
  // An abandoned read is dropped silently. An outrun read, or one arriving after disconnection, is
  // only logged as ignored.
  if (verdict == Verdict::abandoned) return {};
  // The shown snapshot of an outrun read already carries the changes that
  // made it stale.
  if (!state.isConnected || verdict == Verdict::outrun) {
    return resultEvent(DiagnosticOperation::resultIgnored, DiagnosticOutcome::ignored);
  }
  // Success clears any earlier refresh error; failure records the message both on vendor and in
  // refreshError for the view.
  if (const auto* snapshot = std::get_if<VendorSnapshot>(&loaded.result)) {
    state.vendor.take(*snapshot);
    state.lastUpdated = dependencies_->now();
    state.refreshError.reset();
    return resultEvent(DiagnosticOperation::resultApplied, DiagnosticOutcome::success);
  }
  const std::string& message = std::get<Error>(loaded.result).userFacingMessage();
  state.vendor.fail(message);
  state.refreshError = message;
  return resultEvent(DiagnosticOperation::resultApplied, DiagnosticOutcome::failed);
}

DeviceInfoFeature::E DeviceInfoFeature::keyboardUpdated(State& state,
                                                        const KeyboardUpdated& updated) {
  const bool wasConnected = state.isConnected;
  state.isConnected = updated.keyboard.has_value();
  if (updated.keyboard) {
    state.keyboard = *updated.keyboard;
    // A summary change while connected only replaces the summary without a read; only a
    // reconnection reads again.
    return wasConnected ? E{} : E::send(Refresh{});
  }
  // The old summary stays in state. Abandoning vendor voids any vendor result still on its way,
  // and cancelling the three IDs stops the running reads.
  state.vendor.abandon();
  return E::merge(E::cancel(CancelID::refresh), E::cancel(CancelID::battery),
                  E::cancel(CancelID::release));
}

// MARK: Effects

DeviceInfoFeature::E DeviceInfoFeature::tickEffect() const {
  return E::run([clock = dependencies_->clock](Send<Action> send, std::stop_token stop) {
    while (true) {
      // The check after each sleep keeps a stopped ticker from sending one last tick; otherwise it
      // sends BatteryTick every kBatteryInterval, 30 s.
      clock->sleep(kBatteryInterval, stop);
      if (stop.stop_requested()) return;
      send(BatteryTick{});
    }
  });
}

DeviceInfoFeature::E DeviceInfoFeature::readEffect(const KeyboardSummary& keyboard,
                                                   bool readFirmware, std::uint64_t revision,
                                                   std::uint64_t generation) const {
  // cancelInFlight makes a new refresh cancel the read still running under the same ID.
  return E::run(
      [client = dependencies_->keyboardClient, diagnostics = dependencies_->diagnostics, keyboard,
       readFirmware, revision, generation](Send<Action> send, std::stop_token stop) {
        TaskContext::OriginScope origin(DiagnosticOrigin::deviceInfo);
        const auto span = diagnostics.begin(DiagnosticOperation::refresh, TraceContext::current(),
                                            currentDiagnosticOriginOrBackground());
        // Client calls below run under the refresh span's trace context, so their diagnostics nest
        // under it.
        TaskContext::TraceScope trace(span->context());
        try {
          // One read after the other: both take the keyboard's channel.
          auto vendor = resultOf([&] { return client.vendorSnapshot(keyboard); });
          std::optional<Result<DeviceFirmwareStatus>> firmware;
          if (readFirmware) firmware = resultOf([&] { return client.firmwareStatus(keyboard); });
          // A cancelled read sends neither result; the catch below marks the span failed with the
          // cancellation and rethrows it.
          checkCancellation(stop);
          const Error* failure = std::get_if<Error>(&vendor);
          // A vendor failure decides the span's outcome before a firmware failure is looked at.
          if (failure == nullptr && firmware) failure = std::get_if<Error>(&*firmware);
          if (failure != nullptr) {
            // With an exception, the span records it; without one, only the failed outcome.
            if (const auto& exception = failure->exception()) {
              try {
                std::rethrow_exception(exception);
              } catch (const std::exception& error) {
                span->fail(error);
              }
            } else {
              span->end(DiagnosticOutcome::failed);
            }
          } else {
            span->end(DiagnosticOutcome::success);
          }
          // Vendor is sent before firmware. Firmware carries the keyboard and generation but no
          // revision, so only VendorLoaded is judged against the revision.
          send(VendorLoaded{std::move(vendor), revision, generation});
          if (firmware) send(FirmwareLoaded{std::move(*firmware), keyboard.id, generation});
        } catch (const CancellationError& cancelled) {
          span->fail(cancelled);
          throw;
        }
      },
      {.id = CancelID::refresh, .cancelInFlight = true});
}

DeviceInfoFeature::E DeviceInfoFeature::releaseEffect(const KeyboardModel& model,
                                                      const KeyboardSummary& keyboard,
                                                      std::uint64_t generation) const {
  return E::run(
      [client = dependencies_->firmwareClient, model, id = keyboard.id, generation](
          Send<Action> send, std::stop_token stop) {
        TaskContext::OriginScope origin(DiagnosticOrigin::deviceInfo);
        // The release is looked up for any known model, whether or not its firmware is read, and
        // without a diagnostics span.
        auto result = resultOf([&] { return client.latestRelease(model); });
        // A cancelled lookup sends nothing, leaving latestRelease as refresh set it.
        if (stop.stop_requested()) return;
        send(ReleaseLoaded{std::move(result), id, generation});
      },
      {.id = CancelID::release, .cancelInFlight = true});
}

DeviceInfoFeature::E DeviceInfoFeature::batteryEffect(const KeyboardSummary& keyboard) const {
  // cancelInFlight keeps at most one battery read per ID; the next tick's read replaces one that
  // is still running.
  return E::run(
      [client = dependencies_->keyboardClient, diagnostics = dependencies_->diagnostics, keyboard](
          Send<Action> send, std::stop_token stop) {
        TaskContext::OriginScope origin(DiagnosticOrigin::deviceInfo);
        auto result = resultOf([&] {
          return diagnostics.trace(DiagnosticOperation::refresh,
                                   currentDiagnosticOriginOrBackground(),
                                   [&] { return client.battery(keyboard); });
        });
        if (stop.stop_requested()) return;
        send(BatteryLoaded{std::move(result)});
      },
      {.id = CancelID::battery, .cancelInFlight = true});
}

DeviceInfoFeature::E DeviceInfoFeature::resultEvent(DiagnosticOperation operation,
                                                    DiagnosticOutcome outcome) const {
  return E::run([diagnostics = dependencies_->diagnostics, operation, outcome](Send<Action>,
                                                                               std::stop_token) {
    TaskContext::OriginScope origin(DiagnosticOrigin::deviceInfo);
    // Sends no action; it only emits the result event, and nothing at all when diagnostics are
    // disabled.
    if (!diagnostics.isEnabled()) return;
    diagnostics.emit(operation, TraceContext::current(), currentDiagnosticOriginOrBackground(),
                     outcome);
  });
}

}  // namespace orvane
