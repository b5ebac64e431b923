/*
 * Gives each export error its case name, and what() returns that same name for logs and tests.
 */
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"

namespace orvane {

std::string_view DiagnosticExportError::caseName() const noexcept {
  switch (value) {
    case Case::busy:
      return "busy";
    case Case::timedOut:
      return "timedOut";
    case Case::storage:
      return "storage";
    case Case::tooLarge:
      return "tooLarge";
  }
  // Reached only for a value outside the four cases.
  return "unknown";
}

const char* DiagnosticExportError::what() const noexcept { return caseName().data(); }

}  // namespace orvane
