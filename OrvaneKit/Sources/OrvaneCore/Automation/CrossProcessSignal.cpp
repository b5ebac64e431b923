/*
 * Converts the cross-process signals to and from their text form, the inverse being a linear
 * search of kAllCrossProcessSignals by toString.
 */
#include "OrvaneCore/Automation/CrossProcessSignal.hpp"

namespace orvane {

std::string_view toString(CrossProcessSignal signal) {
  switch (signal) {
    case CrossProcessSignal::configurationChanged:
      return "configurationChanged";
    case CrossProcessSignal::automationActivityChanged:
      return "automationActivityChanged";
  }
  // Reached only for a value outside the listed cases.
  return "configurationChanged";
}

std::optional<CrossProcessSignal> crossProcessSignalFromString(std::string_view text) {
  for (CrossProcessSignal signal : kAllCrossProcessSignals) {
    if (toString(signal) == text) return signal;
  }
  return std::nullopt;
}

}  // namespace orvane
