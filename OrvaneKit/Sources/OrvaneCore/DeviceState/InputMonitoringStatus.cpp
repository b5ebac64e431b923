/*
 * Gives each input-monitoring permission state its lowercase case name.
 */
#include "OrvaneCore/DeviceState/InputMonitoringStatus.hpp"

namespace orvane {

std::string_view toString(InputMonitoringStatus status) {
  switch (status) {
    case InputMonitoringStatus::granted:
      return "granted";
    case InputMonitoringStatus::denied:
      return "denied";
    case InputMonitoringStatus::undetermined:
      return "undetermined";
  }
  // Reached only for a value outside the enumerators, which falls back to undetermined.
  return "undetermined";
}

}  // namespace orvane
