/*
 * Maps exceptions to failure replies by trying the known types in turn with dynamic_cast: first
 * the reply type itself, then the two domain error types, and finally a fallback to an internal
 * error. A domain error's code comes from visiting its variant case. Its message comes from the
 * matching message overload. For an ambiguous keyboard, the candidates are also converted into
 * keyboard records.
 */
#include "OrvaneControlService/ControlFailureMapping.hpp"

#include <variant>
#include <vector>

#include "OrvaneControlService/ControlRecords.hpp"
#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

namespace {

const char* code(const AutomationError& error) {
  using E = AutomationError;
  // This visit has no generic case, and std::visit needs every alternative handled, so a new
  // AutomationError case will not compile until it has a code here. Several range and colour cases
  // share "invalidArgument".
  return std::visit(
      Overloaded{
          [](const E::AmbiguousKeyboard&) { return "ambiguousKeyboard"; },
          [](const E::FieldUnsupported&) { return "unsupportedSetting"; },
          [](const E::UnknownEffect&) { return "unknownEffect"; },
          [](const E::ValueOutOfRange&) { return "invalidArgument"; },
          [](const E::ProfileOutOfRange&) { return "invalidArgument"; },
          [](const E::NoBattery&) { return "noBattery"; },
          [](const E::InvalidColor&) { return "invalidArgument"; },
          [](const E::PresetNotFound&) { return "presetNotFound"; },
          [](const E::PresetIncompatible&) { return "presetIncompatible"; },
          [](const E::EntryDisabled&) { return "automationDisabled"; },
          [](const E::NoKeyboard&) { return "noKeyboard"; },
          [](const E::NothingToChange&) { return "nothingToChange"; },
          [](const E::FirmwareUpdateInProgress&) { return "firmwareUpdateInProgress"; },
      },
      error.value());
}

const char* code(const OrvaneError& error) {
  using E = OrvaneError;
  // The generic lambda at the end catches each case that has no entry of its own, as
  // "deviceError"; the exact matches above it win in overload resolution.
  return std::visit(Overloaded{
                        [](const E::DeviceNotFound&) { return "keyboardNotFound"; },
                        [](const E::InterfaceNotFound&) { return "interfaceNotFound"; },
                        [](const E::Timeout&) { return "timeout"; },
                        [](const E::UnsupportedSetting&) { return "unsupportedSetting"; },
                        [](const E::WriteNotApplied&) { return "writeNotApplied"; },
                        [](const E::DeviceBusy& busy) {
                          // A firmware update gives the same code as the automation case, so
                          // clients see one code whichever layer reports it.
                          return busy.reason == DeviceBusyReason::updatingFirmware
                                     ? "firmwareUpdateInProgress"
                                     : "deviceBusy";
                        },
                        [](const E::AccessDenied&) { return "accessDenied"; },
                        [](const E::Disconnected&) { return "disconnected"; },
                        [](const E::UnsupportedModel&) { return "unsupportedModel"; },
                        [](const auto&) { return "deviceError"; },
                    },
                    error.value());
}

}  // namespace

ControlFailure controlFailure(const std::exception& error) {
  // Tested first, so a failure that is already mapped passes through with its code and candidates
  // unchanged.
  if (const auto* failure = dynamic_cast<const ControlFailure*>(&error)) return *failure;
  if (const auto* automation = dynamic_cast<const AutomationError*>(&error)) {
    ControlFailure result(code(*automation), message(*automation));
    // Only the ambiguous case carries candidates, and they are converted in their given order.
    if (const auto* ambiguous = automation->as<AutomationError::AmbiguousKeyboard>()) {
      std::vector<ControlKeyboard> candidates;
      candidates.reserve(ambiguous->candidates.size());
      for (const auto& keyboard : ambiguous->candidates) {
        candidates.push_back(ControlRecords::keyboard(keyboard));
      }
      result.candidates = std::move(candidates);
    }
    return result;
  }
  if (const auto* device = dynamic_cast<const OrvaneError*>(&error)) {
    return ControlFailure(code(*device), message(*device));
  }
  return ControlFailure("internalError", userFacingMessage(error));
}

}  // namespace orvane
