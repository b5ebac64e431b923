#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// Where a piece of work came from. Entry points bind it to the task (see
// TaskContext) so that services deep in the stack can tag their spans.
enum class DiagnosticOrigin {
  app,
  menuBar,
  deviceInfo,
  configuration,
  firmware,
  keytest,
  background,  // no user-facing origin; what readers use when none is bound
  profile,
  automation,
};

inline constexpr std::array<DiagnosticOrigin, 9> kDiagnosticOrigins = {
    DiagnosticOrigin::app,           DiagnosticOrigin::menuBar,  DiagnosticOrigin::deviceInfo,
    DiagnosticOrigin::configuration, DiagnosticOrigin::firmware, DiagnosticOrigin::keytest,
    DiagnosticOrigin::background,    DiagnosticOrigin::profile,  DiagnosticOrigin::automation};

std::string_view toString(DiagnosticOrigin origin);
std::optional<DiagnosticOrigin> parseDiagnosticOrigin(std::string_view text);

// The origin bound to the current task, if any.
std::optional<DiagnosticOrigin> currentDiagnosticOrigin();
// The origin bound to the current task, or `background` when none is bound:
// the origin every service passes when it begins a span.
DiagnosticOrigin currentDiagnosticOriginOrBackground();

void to_json(Json& json, DiagnosticOrigin value);
void from_json(const Json& json, DiagnosticOrigin& value);

}  // namespace orvane
