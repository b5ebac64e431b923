/*
 * Reducer for the diagnostics screen. core turns each action into state changes and an effect.
 * Task polls the client's status once a second under CancelID::status. Export and save run under
 * CancelID::work, each stamped with a fresh requestID; a finish whose id or phase no longer
 * matches is ignored. State owns the exported artifact, and the paths here that drop it (a new
 * export, a successful save, cancel or dismiss, a stale export result) schedule a discard of the
 * bundle. Errors reach the user through message as fixed sentences.
 */
#include "OrvaneFeatures/Diagnostics/DiagnosticsFeature.hpp"

#include <chrono>
#include <exception>
#include <functional>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Runs an export or a save and gives its value or the error to show. Only
// this effect's own cancellation is no result at all (CancellationError
// propagates); a cancellation it did not ask for, like any other error
// that is not the runtime's own, is a storage failure.
template <class T, class Operation>
std::variant<T, DiagnosticExportError> outcome(Operation&& operation, const std::stop_token& stop) {
  // A DiagnosticExportError thrown by the operation is returned as it is. Every other
  // std::exception becomes storage().
  try {
    return std::forward<Operation>(operation)();
  } catch (const DiagnosticExportError& error) {
    return error;
  } catch (const CancellationError&) {
    // Only a cancellation of this effect's own stop token propagates. Any other CancellationError
    // counts as a storage failure.
    if (stop.stop_requested()) throw;
    return DiagnosticExportError::storage();
  } catch (const std::exception&) {
    return DiagnosticExportError::storage();
  }
}

}  // namespace

DiagnosticStatus DiagnosticsFeature::State::initialStatus() {
  return DiagnosticsClient::defaultStatus();
}

std::string DiagnosticsFeature::message(const DiagnosticExportError& error) {
  switch (error.value()) {
    case DiagnosticExportError::Case::busy:
      return "上一份诊断仍在收尾，请稍后重试。";
    case DiagnosticExportError::Case::timedOut:
      return "生成诊断包超时，请缩小时间范围后重试。";
    case DiagnosticExportError::Case::storage:
      return "诊断文件暂不可用，请检查可用空间后重试。";
    case DiagnosticExportError::Case::tooLarge:
      return "诊断包超过容量限制，请缩小时间范围后重试。";
  }
  // Reached only for a case value outside the four listed, which gets the storage message.
  return "诊断文件暂不可用，请检查可用空间后重试。";
}

DiagnosticsFeature::E DiagnosticsFeature::reduce(State& state, const Action& action) {
  return core(state, action);
}

DiagnosticsFeature::E DiagnosticsFeature::core(State& state, const Action& action) {
  return std::visit(
      Overloaded{
          [&](const Task&) { return task(); },
          [&](const StatusLoaded& loaded) -> E {
            state.status = loaded.status;
            return {};
          },
          [&](const ModeChanged& changed) -> E {
            // The mode is set in state right away. The effect then applies it through the client
            // and sends the client's status, which replaces the state's status. This effect has no
            // cancel id.
            state.status.mode = changed.mode;
            return E::run([setMode = dependencies_->diagnosticsClient.setMode,
                           status = dependencies_->diagnosticsClient.status,
                           mode = changed.mode](Send<Action> send, std::stop_token) {
              setMode(mode);
              send(StatusLoaded{status()});
            });
          },
          [&](const RangeChanged& changed) -> E {
            // While busy the range stays fixed. A running export already captured its range when
            // it started.
            if (!state.isBusy()) state.range = changed.range;
            return {};
          },
          [&](const ExportTapped&) { return exportTapped(state); },
          [&](const ExportFinished& finished) { return exportFinished(state, finished); },
          [&](const SaveTapped&) { return saveTapped(state); },
          [&](const SaveFinished& finished) { return saveFinished(state, finished); },
          [&](const Dismissed&) { return end(state, true); },
          [&](const CancelTapped&) { return end(state, false); },
      },
      action);
}

// The status is sent once at once and then after each one-second sleep. cancelInFlight stops an
// earlier poll when Task is sent again.
DiagnosticsFeature::E DiagnosticsFeature::task() const {
  return E::run(
      [status = dependencies_->diagnosticsClient.status, clock = dependencies_->clock](
          Send<Action> send, std::stop_token stop) {
        send(StatusLoaded{status()});
        while (true) {
          // The loop has no exit of its own; only the stop token raising CancellationError in
          // sleep ends it.
          clock->sleep(1s, stop);  // throws CancellationError once stopped
          send(StatusLoaded{status()});
        }
      },
      {.id = CancelID::status, .cancelInFlight = true});
}

DiagnosticsFeature::E DiagnosticsFeature::exportTapped(State& state) const {
  // A tap while busy does nothing and returns no effect.
  if (state.isBusy()) return {};
  // A previous artifact is taken out of state, and its discard is merged with the new export.
  auto superseded = std::exchange(state.artifact, std::nullopt);
  state.error.reset();
  state.phase = Phase::exporting;
  // The fresh id lets exportFinished tell this run's result from an earlier one's.
  const UUID id = dependencies_->uuid();
  state.requestID = id;
  auto work = E::run(
      [exportBundle = dependencies_->diagnosticsClient.exportBundle,
       discard = dependencies_->diagnosticsClient.discard, range = state.range,
       id](Send<Action> send, std::stop_token stop) {
        auto result = outcome<DiagnosticExport>([&] { return exportBundle(range); }, stop);
        // A bundle whose result a cancellation dropped is nobody's: it is
        // deleted here instead of being left behind.
        const bool taken = send.andWait(ExportFinished{id, result}, stop);
        if (const auto* bundle = std::get_if<DiagnosticExport>(&result); bundle && !taken) {
          discard(*bundle);
        }
      },
      {.id = CancelID::work, .cancelInFlight = true});
  return E::merge(discardEffect(superseded), std::move(work));
}

DiagnosticsFeature::E DiagnosticsFeature::exportFinished(State& state,
                                                         const ExportFinished& finished) const {
  const auto* bundle = std::get_if<DiagnosticExport>(&finished.result);
  // A result with another id, or one that arrives after the phase left exporting (for example
  // after cancel), counts as stale.
  if (state.requestID != finished.id || state.phase != Phase::exporting) {
    // Stale: a bundle nobody asks for any more is deleted.
    return bundle ? discardEffect(*bundle) : E{};
  }
  if (bundle) {
    state.artifact = *bundle;
    state.phase = Phase::ready;
  } else {
    state.error = message(std::get<DiagnosticExportError>(finished.result));
    state.phase = Phase::failed;
  }
  // After either outcome the status is read once more.
  return readStatus();
}

DiagnosticsFeature::E DiagnosticsFeature::saveTapped(State& state) const {
  // Saving requires the ready phase and an artifact; otherwise the tap is ignored.
  if (state.phase != Phase::ready || !state.artifact) return {};
  const UUID id = dependencies_->uuid();
  state.requestID = id;
  state.phase = Phase::saving;
  return E::run(
      [save = dependencies_->diagnosticsClient.save, bundle = *state.artifact, id](
          Send<Action> send, std::stop_token stop) {
        // The bundle is captured by value, so the artifact stays in state while the save runs.
        send(SaveFinished{
            id, outcome<std::optional<std::filesystem::path>>([&] { return save(bundle); }, stop)});
      },
      {.id = CancelID::work, .cancelInFlight = true});
}

DiagnosticsFeature::E DiagnosticsFeature::saveFinished(State& state,
                                                       const SaveFinished& finished) const {
  // A save result that is stale or arrives outside the saving phase is dropped without effect.
  if (state.requestID != finished.id || state.phase != Phase::saving) return {};
  if (const auto* error = std::get_if<DiagnosticExportError>(&finished.result)) {
    // A failed save keeps the artifact and goes back to ready, so the user can try again.
    state.error = message(*error);
    state.phase = Phase::ready;
    return {};
  }
  const auto& destination = std::get<std::optional<std::filesystem::path>>(finished.result);
  // A save that returns no path also keeps the artifact and goes back to ready.
  if (!destination) {
    state.phase = Phase::ready;
    return {};
  }
  // The copy is where the user put it; the exporter's own goes.
  auto saved = std::exchange(state.artifact, std::nullopt);
  state.savedTo = *destination;
  state.phase = Phase::saved;
  return discardEffect(saved);
}

DiagnosticsFeature::E DiagnosticsFeature::end(State& state, bool dismissed) const {
  // Cancel and dismiss both drop the artifact, clear the request id and stop export or save work.
  // Only dismissal also stops the status poll.
  auto leftBehind = std::exchange(state.artifact, std::nullopt);
  state.requestID.reset();
  state.phase = Phase::cancelled;
  state.error.reset();
  return E::merge(discardEffect(leftBehind), E::cancel(CancelID::work),
                  dismissed ? E::cancel(CancelID::status) : E{});
}

DiagnosticsFeature::E DiagnosticsFeature::discardEffect(
    const std::optional<DiagnosticExport>& bundle) const {
  // With no bundle there is nothing to discard, and an empty effect is returned.
  if (!bundle) return {};
  return E::run([discard = dependencies_->diagnosticsClient.discard, bundle = *bundle](
                    Send<Action>, std::stop_token) { discard(bundle); });
}

// A one-off status read, with no cancel id, used after an export finishes.
DiagnosticsFeature::E DiagnosticsFeature::readStatus() const {
  return E::run([status = dependencies_->diagnosticsClient.status](
                    Send<Action> send, std::stop_token) { send(StatusLoaded{status()}); });
}

}  // namespace orvane
