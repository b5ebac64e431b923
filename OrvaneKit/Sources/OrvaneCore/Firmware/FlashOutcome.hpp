#pragma once

#include <string_view>

#include "OrvaneCore/Diagnostics/DiagnosticOutcome.hpp"

namespace orvane {

// How a flash ended.
enum class FlashOutcome {
  // The device answered with an OTA result of status 0.
  confirmed,
  // The device disconnected while the result was awaited: it restarts into
  // the new firmware.
  deviceRebooted,
  // The result wait ended without an answer.
  unconfirmed,
};

constexpr std::string_view toString(FlashOutcome outcome) noexcept {
  switch (outcome) {
    case FlashOutcome::confirmed:
      return "confirmed";
    case FlashOutcome::deviceRebooted:
      return "deviceRebooted";
    case FlashOutcome::unconfirmed:
      return "unconfirmed";
  }
  return "unconfirmed";
}

// How a flash that ended this way is traced.
constexpr DiagnosticOutcome diagnosticOutcome(FlashOutcome outcome) noexcept {
  switch (outcome) {
    case FlashOutcome::confirmed:
      return DiagnosticOutcome::success;
    case FlashOutcome::deviceRebooted:
      return DiagnosticOutcome::deviceRebooted;
    case FlashOutcome::unconfirmed:
      return DiagnosticOutcome::unconfirmed;
  }
  return DiagnosticOutcome::unconfirmed;
}

}  // namespace orvane
