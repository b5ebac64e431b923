#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "OrvaneCore/Support/CaseError.hpp"

namespace orvane {

// The cases of DiagnosticExportError, named through it.
struct DiagnosticExportErrorCases {
  enum class Case {
    busy,      // another export or snapshot is running
    timedOut,  // the work did not finish within its time limit
    storage,   // the diagnostic files cannot be read or written
    tooLarge,  // the bundle would exceed its size limit
  };
  static constexpr std::string_view caseNames[] = {"busy", "timedOut", "storage", "tooLarge"};
};

// Why an export could not be built. Its user messages belong to the
// diagnostics screen; what() is the case name, for logs and tests.
struct DiagnosticExportError : CaseError<DiagnosticExportError, DiagnosticExportErrorCases> {
  using CaseError::CaseError;

  static DiagnosticExportError busy() { return DiagnosticExportError(Case::busy); }
  static DiagnosticExportError timedOut() { return DiagnosticExportError(Case::timedOut); }
  static DiagnosticExportError storage() { return DiagnosticExportError(Case::storage); }
  static DiagnosticExportError tooLarge() { return DiagnosticExportError(Case::tooLarge); }
};

}  // namespace orvane

template <>
struct std::hash<orvane::DiagnosticExportError> {
  std::size_t operator()(const orvane::DiagnosticExportError& error) const noexcept {
    return std::hash<int>{}(static_cast<int>(error.value()));
  }
};
