/*
 * Classifies errors into failure classes and converts those classes to and from text and JSON. A
 * device error is dispatched through Classify by std::visit. A general exception is tested first
 * for cancellation, then for a device error, and otherwise falls back to unknown. Text, parsing
 * and JSON all read the one name table, so a case has the same text in every form.
 */
#include "OrvaneCore/Diagnostics/DiagnosticFailure.hpp"

#include <variant>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticEnumText.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

// One name per case, listed in the enum's declaration order. The count constant sizes the array,
// so an extra entry fails to compile.
constexpr std::array<std::string_view, kDiagnosticFailureCount> kFailureTexts = {
    "cancelled",         "deviceNotFound",
    "interfaceNotFound", "accessDenied",
    "openFailed",        "ioFailed",
    "disconnected",      "timeout",
    "malformedReply",    "deviceRejected",
    "unsupportedModel",  "firmwareFormat",
    "checksumMismatch",  "incompatibleFirmware",
    "otaFailed",         "network",
    "presetFormat",      "unsupportedSetting",
    "writeNotApplied",   "storage",
    "deviceBusy",        "unknown"};

// One overload per case, no catch-all: a new device-error case does not
// compile until it is classified here.
struct Classify {
  using E = OrvaneError;
  DiagnosticFailure operator()(const E::DeviceNotFound&) const {
    return DiagnosticFailure::deviceNotFound;
  }
  DiagnosticFailure operator()(const E::InterfaceNotFound&) const {
    return DiagnosticFailure::interfaceNotFound;
  }
  DiagnosticFailure operator()(const E::OpenFailed&) const { return DiagnosticFailure::openFailed; }
  DiagnosticFailure operator()(const E::IoFailed&) const { return DiagnosticFailure::ioFailed; }
  DiagnosticFailure operator()(const E::Timeout&) const { return DiagnosticFailure::timeout; }
  DiagnosticFailure operator()(const E::MalformedReply&) const {
    return DiagnosticFailure::malformedReply;
  }
  DiagnosticFailure operator()(const E::DeviceRejected&) const {
    return DiagnosticFailure::deviceRejected;
  }
  DiagnosticFailure operator()(const E::FirmwareFormat&) const {
    return DiagnosticFailure::firmwareFormat;
  }
  DiagnosticFailure operator()(const E::ChecksumMismatch&) const {
    return DiagnosticFailure::checksumMismatch;
  }
  DiagnosticFailure operator()(const E::IncompatibleFirmware&) const {
    return DiagnosticFailure::incompatibleFirmware;
  }
  DiagnosticFailure operator()(const E::OtaFailed&) const { return DiagnosticFailure::otaFailed; }
  DiagnosticFailure operator()(const E::Network&) const { return DiagnosticFailure::network; }
  DiagnosticFailure operator()(const E::PresetFormat&) const {
    return DiagnosticFailure::presetFormat;
  }
  DiagnosticFailure operator()(const E::UnsupportedSetting&) const {
    return DiagnosticFailure::unsupportedSetting;
  }
  DiagnosticFailure operator()(const E::WriteNotApplied&) const {
    return DiagnosticFailure::writeNotApplied;
  }
  DiagnosticFailure operator()(const E::Storage&) const { return DiagnosticFailure::storage; }
  DiagnosticFailure operator()(const E::DeviceBusy&) const { return DiagnosticFailure::deviceBusy; }
  DiagnosticFailure operator()(const E::AccessDenied&) const {
    return DiagnosticFailure::accessDenied;
  }
  DiagnosticFailure operator()(const E::Disconnected&) const {
    return DiagnosticFailure::disconnected;
  }
  DiagnosticFailure operator()(const E::UnsupportedModel&) const {
    return DiagnosticFailure::unsupportedModel;
  }
};

}  // namespace

std::string_view toString(DiagnosticFailure failure) {
  return detail::enumText(kFailureTexts, failure);
}

std::optional<DiagnosticFailure> parseDiagnosticFailure(std::string_view text) {
  return detail::enumFromText<DiagnosticFailure>(kFailureTexts, text);
}

// std::visit calls the Classify overload for the alternative the error holds, so an error holding
// Timeout gives timeout. Classify never yields cancelled or unknown; those come only from the
// exception overload.
DiagnosticFailure diagnosticFailure(const OrvaneError& error) {
  return std::visit(Classify{}, error.value());
}

// Cancellation is tested first. A dynamic_cast on a pointer gives null when the dynamic type does
// not match, so an exception of neither type, such as std::runtime_error, falls through to
// unknown.
DiagnosticFailure diagnosticFailure(const std::exception& error) {
  if (dynamic_cast<const CancellationError*>(&error)) return DiagnosticFailure::cancelled;
  if (auto device = dynamic_cast<const OrvaneError*>(&error)) return diagnosticFailure(*device);
  return DiagnosticFailure::unknown;
}

// Encoded as the bare case-name string, e.g. "ioFailed".
void to_json(Json& json, DiagnosticFailure value) { json = toString(value); }

// Decodes through the same table, passing "diagnostic failure" as the label for a value that names
// no case.
void from_json(const Json& json, DiagnosticFailure& value) {
  value = detail::enumFromJson<DiagnosticFailure>(kFailureTexts, json, "diagnostic failure");
}

}  // namespace orvane
