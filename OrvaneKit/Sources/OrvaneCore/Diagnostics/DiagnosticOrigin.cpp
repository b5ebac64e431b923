/*
 * Converts origins to and from text and JSON, and reads the origin bound to the current task
 * through TaskContext.
 */
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEnumText.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {
// One name per origin, in the enum's order.
constexpr std::array<std::string_view, kDiagnosticOrigins.size()> kOriginTexts = {
    "app",     "menuBar",    "deviceInfo", "configuration", "firmware",
    "keytest", "background", "profile",    "automation"};
}  // namespace

std::string_view toString(DiagnosticOrigin origin) {
  return detail::enumText(kOriginTexts, origin);
}

std::optional<DiagnosticOrigin> parseDiagnosticOrigin(std::string_view text) {
  return detail::enumFromText<DiagnosticOrigin>(kOriginTexts, text);
}

// Gives none when the current task has no origin bound.
std::optional<DiagnosticOrigin> currentDiagnosticOrigin() { return TaskContext::current().origin; }

// Falls back to background when nothing is bound, so callers always get an origin to tag spans
// with.
DiagnosticOrigin currentDiagnosticOriginOrBackground() {
  return TaskContext::current().origin.value_or(DiagnosticOrigin::background);
}

void to_json(Json& json, DiagnosticOrigin value) { json = toString(value); }

void from_json(const Json& json, DiagnosticOrigin& value) {
  value = detail::enumFromJson<DiagnosticOrigin>(kOriginTexts, json, "diagnostic origin");
}

}  // namespace orvane
