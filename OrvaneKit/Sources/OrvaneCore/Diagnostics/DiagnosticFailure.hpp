#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

struct OrvaneError;

// The failure class of an event. Only the class reaches the records, never an
// error's text or payload. The text form is the case name.
enum class DiagnosticFailure {
  cancelled,
  deviceNotFound,
  interfaceNotFound,
  accessDenied,
  openFailed,
  ioFailed,
  disconnected,
  timeout,
  malformedReply,
  deviceRejected,
  unsupportedModel,
  firmwareFormat,
  checksumMismatch,
  incompatibleFirmware,
  otaFailed,
  network,
  presetFormat,
  unsupportedSetting,
  writeNotApplied,
  storage,
  deviceBusy,
  unknown,
};

inline constexpr std::size_t kDiagnosticFailureCount = 22;

std::string_view toString(DiagnosticFailure failure);
std::optional<DiagnosticFailure> parseDiagnosticFailure(std::string_view text);

// The class of an error: cancellation gives `cancelled`, a device error the
// failure of the same name, anything else `unknown`.
DiagnosticFailure diagnosticFailure(const std::exception& error);
DiagnosticFailure diagnosticFailure(const OrvaneError& error);

void to_json(Json& json, DiagnosticFailure value);
void from_json(const Json& json, DiagnosticFailure& value);

}  // namespace orvane
