/*
 * Creates trace contexts as children or new roots, and reads the context bound to the current
 * task. It also codes contexts as JSON objects, leaving out optional fields that are absent.
 */
#include "OrvaneCore/Diagnostics/TraceContext.hpp"

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

TraceContext TraceContext::make(const std::optional<TraceContext>& parent, DiagnosticOrigin origin,
                                std::optional<UUID> deviceSessionID) {
  TraceContext context;
  // Every context, child or root, gets a fresh span identifier.
  context.spanID = UUID::random();
  if (parent) {
    context.traceID = parent->traceID;
    context.parentSpanID = parent->spanID;
    // An explicit device session wins; otherwise the parent's is inherited, even when it is
    // absent.
    context.deviceSessionID = deviceSessionID ? deviceSessionID : parent->deviceSessionID;
    // A child always takes the parent's origin; the `origin` argument applies to roots only.
    context.origin = parent->origin;
  } else {
    context.traceID = UUID::random();
    context.deviceSessionID = deviceSessionID;
    context.origin = origin;
  }
  return context;
}

std::optional<TraceContext> TraceContext::current() { return TaskContext::current().traceContext; }

void to_json(Json& json, const TraceContext& value) {
  json = Json::object();
  json["traceId"] = value.traceID;
  json["spanId"] = value.spanID;
  // Absent optionals produce no key. from_json reads them back with readOptional, so a root
  // round-trips without a parentSpanId key.
  if (value.parentSpanID) json["parentSpanId"] = *value.parentSpanID;
  if (value.deviceSessionID) json["deviceSessionId"] = *value.deviceSessionID;
  json["origin"] = value.origin;
}

void from_json(const Json& json, TraceContext& value) {
  value.traceID = json::read<UUID>(json, "traceId");
  value.spanID = json::read<UUID>(json, "spanId");
  value.parentSpanID = json::readOptional<UUID>(json, "parentSpanId");
  value.deviceSessionID = json::readOptional<UUID>(json, "deviceSessionId");
  value.origin = json::read<DiagnosticOrigin>(json, "origin");
}

}  // namespace orvane
