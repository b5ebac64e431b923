#pragma once

#include <cstdint>
#include <optional>

#include "OrvaneCore/Diagnostics/TraceContext.hpp"

namespace orvane {

// When and under which span a value was captured: a reading of the port's
// clock and the context of the capturing span.
struct DiagnosticStamp {
  std::uint64_t timestampNs = 0;
  std::optional<TraceContext> context;
};

}  // namespace orvane
