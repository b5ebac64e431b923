#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "OrvaneCore/Diagnostics/DiagnosticExport.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticStatus.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"

namespace orvane {

// Included where the feature is built, not here: the views that include this
// header need none of the clients.
struct Dependencies;

// The diagnostics window's feature: the runtime's status while the window is
// open (read at once, then every second), the mode, the range of an export,
// and the export bundle built, saved where the user chooses and deleted once
// it is saved, superseded, cancelled or left behind when the window closes.
//
// The root holds State() for the life of the application and hands it every
// action of its `diagnostics` case; the view sends Task when it comes on
// screen and Dismissed when it leaves. There are no delegate actions.
class DiagnosticsFeature {
 public:
  enum class Phase { idle, exporting, ready, saving, saved, failed, cancelled };

  struct State {
    // Before the first read: standard mode, nothing counted, storage available.
    DiagnosticStatus status = initialStatus();
    DiagnosticRange range = DiagnosticRange::recent;
    Phase phase = Phase::idle;
    // The bundle of the last export, neither saved nor deleted yet.
    std::optional<DiagnosticExport> artifact;
    // The message of the last failed export or save.
    std::optional<std::string> error;
    // The file the last saved bundle was copied to, told while `phase` is saved.
    std::optional<std::filesystem::path> savedTo;
    // The export or save started last; results of any other are stale.
    std::optional<UUID> requestID;

    // Exporting or saving: no new export and no range change meanwhile.
    bool isBusy() const { return phase == Phase::exporting || phase == Phase::saving; }

    static DiagnosticStatus initialStatus();

    friend bool operator==(const State&, const State&) = default;
  };

  struct ModeChanged {
    DiagnosticMode mode = DiagnosticMode::standard;
    friend bool operator==(const ModeChanged&, const ModeChanged&) = default;
  };
  struct RangeChanged {
    DiagnosticRange range = DiagnosticRange::recent;
    friend bool operator==(const RangeChanged&, const RangeChanged&) = default;
  };
  struct StatusLoaded {
    DiagnosticStatus status;
    friend bool operator==(const StatusLoaded&, const StatusLoaded&) = default;
  };
  struct ExportFinished {
    UUID id;
    std::variant<DiagnosticExport, DiagnosticExportError> result;
    friend bool operator==(const ExportFinished&, const ExportFinished&) = default;
  };
  struct SaveFinished {
    UUID id;
    // The file written, or none (the user chose no destination).
    std::variant<std::optional<std::filesystem::path>, DiagnosticExportError> result;
    friend bool operator==(const SaveFinished&, const SaveFinished&) = default;
  };
  struct Task {
    friend bool operator==(Task, Task) = default;
  };
  struct Dismissed {
    friend bool operator==(Dismissed, Dismissed) = default;
  };
  struct CancelTapped {
    friend bool operator==(CancelTapped, CancelTapped) = default;
  };
  struct ExportTapped {
    friend bool operator==(ExportTapped, ExportTapped) = default;
  };
  struct SaveTapped {
    friend bool operator==(SaveTapped, SaveTapped) = default;
  };

  using Action = std::variant<ModeChanged, RangeChanged, StatusLoaded, ExportFinished, SaveFinished,
                              Task, Dismissed, CancelTapped, ExportTapped, SaveTapped>;

  enum class CancelID { status, work };

  explicit DiagnosticsFeature(std::shared_ptr<const Dependencies> dependencies)
      : dependencies_(std::move(dependencies)) {}

  Effect<Action> reduce(State& state, const Action& action);

  // The user message of an export or save error.
  static std::string message(const DiagnosticExportError& error);

 private:
  using E = Effect<Action>;

  E core(State& state, const Action& action);
  E task() const;
  E exportTapped(State& state) const;
  E exportFinished(State& state, const ExportFinished& finished) const;
  E saveTapped(State& state) const;
  E saveFinished(State& state, const SaveFinished& finished) const;
  // The window's work ends: its bundle is deleted; Dismissed also stops the
  // status reads.
  E end(State& state, bool dismissed) const;

  // Deletes `bundle` (nothing without one); not cancellable, sends nothing.
  E discardEffect(const std::optional<DiagnosticExport>& bundle) const;
  // Reads the status once and sends StatusLoaded.
  E readStatus() const;

  std::shared_ptr<const Dependencies> dependencies_;
};

}  // namespace orvane
