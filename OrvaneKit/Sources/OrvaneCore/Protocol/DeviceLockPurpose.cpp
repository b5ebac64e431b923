/*
 * Maps each purpose to its case name; a value outside the enumeration falls back to "session".
 */
#include "OrvaneCore/Protocol/DeviceLockPurpose.hpp"

namespace orvane {

std::string_view toString(DeviceLockPurpose purpose) {
  switch (purpose) {
    case DeviceLockPurpose::session:
      return "session";
    case DeviceLockPurpose::firmwareUpdate:
      return "firmwareUpdate";
  }
  return "session";
}

}  // namespace orvane
