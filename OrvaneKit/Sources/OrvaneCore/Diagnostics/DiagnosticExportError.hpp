#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string_view>

namespace orvane {

// Why an export could not be built. Its user messages belong to the
// diagnostics screen; what() is the case name, for logs and tests.
struct DiagnosticExportError : std::exception {
  enum class Case {
    busy,      // another export or snapshot is running
    timedOut,  // the work did not finish within its time limit
    storage,   // the diagnostic files cannot be read or written
    tooLarge,  // the bundle would exceed its size limit
  };

  explicit DiagnosticExportError(Case value) noexcept : value(value) {}

  static DiagnosticExportError busy() noexcept { return DiagnosticExportError(Case::busy); }
  static DiagnosticExportError timedOut() noexcept { return DiagnosticExportError(Case::timedOut); }
  static DiagnosticExportError storage() noexcept { return DiagnosticExportError(Case::storage); }
  static DiagnosticExportError tooLarge() noexcept { return DiagnosticExportError(Case::tooLarge); }

  Case value;

  std::string_view caseName() const noexcept;
  const char* what() const noexcept override;

  friend bool operator==(const DiagnosticExportError& a, const DiagnosticExportError& b) {
    return a.value == b.value;
  }
};

}  // namespace orvane

template <>
struct std::hash<orvane::DiagnosticExportError> {
  std::size_t operator()(const orvane::DiagnosticExportError& error) const noexcept {
    return std::hash<int>{}(static_cast<int>(error.value));
  }
};
