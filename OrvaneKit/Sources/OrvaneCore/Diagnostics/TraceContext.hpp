#pragma once

#include <optional>

#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// The identity of one span of work: every span of one user action shares the
// trace identifier, so that its events join up across layers and threads.
struct TraceContext {
  UUID traceID;
  UUID spanID;
  std::optional<UUID> parentSpanID;                        // absent for a root
  std::optional<UUID> deviceSessionID;                     // inherited by children
  DiagnosticOrigin origin = DiagnosticOrigin::background;  // inherited by children

  // A child of `parent` (same trace, new span, the parent's origin; the given
  // origin is then unused), or a new root with `origin` when there is no
  // parent. An explicit device session wins over the parent's.
  static TraceContext make(const std::optional<TraceContext>& parent, DiagnosticOrigin origin,
                           std::optional<UUID> deviceSessionID = std::nullopt);

  // The trace context bound to the current task, if any (see TaskContext).
  static std::optional<TraceContext> current();

  friend bool operator==(const TraceContext&, const TraceContext&) = default;
};

void to_json(Json& json, const TraceContext& value);
void from_json(const Json& json, TraceContext& value);

}  // namespace orvane
