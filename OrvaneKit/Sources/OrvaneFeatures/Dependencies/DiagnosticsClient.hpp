#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "OrvaneCore/Diagnostics/DiagnosticExport.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticStatus.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// The diagnostics screen's way to the diagnostics runtime: its status, its
// mode, and export bundles built, saved where the user chooses and
// discarded. May be called from any thread.
//
// Built without arguments every member is unimplemented (the test value,
// which is also the preview value); the composition root fills all five, in
// this order, over its one diagnostics runtime.
struct DiagnosticsClient {
  // The runtime's status now; reads only, never fails.
  std::function<DiagnosticStatus()> status = unimplementedReturning(
      "DiagnosticsClient", "status", [] { return DiagnosticsClient::defaultStatus(); });
  // Switches the mode and records the change; never fails.
  std::function<void(DiagnosticMode mode)> setMode =
      unimplementedReturning("DiagnosticsClient", "setMode");
  // Summarises the measurements collected so far, then builds a bundle of
  // the range with this process's own log, as a temporary file of the
  // exporter. Throws DiagnosticExportError (busy while another export runs,
  // timedOut, storage, tooLarge) or CancellationError. (The system calls
  // this member "export".)
  std::function<DiagnosticExport(DiagnosticRange range)> exportBundle =
      unimplementedFailing("DiagnosticsClient", "export");
  // Copies the bundle where the user chooses in a save dialog (opened in the
  // configured save directory in simulation): none when no destination was
  // chosen and nothing changed, the file written once copied;
  // CancellationError when the task was stopped while the dialog was open. A
  // bundle that is not the exporter's throws DiagnosticExportError::storage;
  // a failed copy throws.
  std::function<std::optional<std::filesystem::path>(const DiagnosticExport& bundle)> save =
      unimplementedReturning("DiagnosticsClient", "save");
  // Removes the exporter's own temporary bundle (anything else is left
  // alone); returns at once, never fails.
  std::function<void(const DiagnosticExport& bundle)> discard =
      unimplementedReturning("DiagnosticsClient", "discard");

  // What the unimplemented status gives: standard mode, no expiry, nothing
  // counted or stored, storage available.
  static DiagnosticStatus defaultStatus() {
    DiagnosticStatus status;
    status.mode = DiagnosticMode::standard;
    status.storageAvailable = true;
    return status;
  }

  // Every member reports "Unimplemented: 'DiagnosticsClient.<member>'", then:
  // the default status, nothing, UnimplementedError("export"), none, nothing.
  static DiagnosticsClient testValue() { return {}; }
  // The same as the test value, so that a preview shows the default status.
  static DiagnosticsClient previewValue() { return {}; }
};

}  // namespace orvane
