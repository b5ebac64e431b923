#pragma once

#include <optional>

#include "OrvaneCore/Diagnostics/DiagnosticStamp.hpp"

namespace orvane {

// A value carried with the stamp of its capture, so that its consumer can
// relate its handling to the capture. The stamp is absent when diagnostics
// were off at capture.
template <class T>
struct Traced {
  T value;
  std::optional<DiagnosticStamp> stamp;
};

}  // namespace orvane
