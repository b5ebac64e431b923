/*
 * Names each SystemLogLevel for log lines: standard is written "default", and a value outside the
 * three falls back to "debug".
 */
#include "OrvaneAdapters/Diagnostics/SystemLog.hpp"

namespace orvane {

std::string_view toString(SystemLogLevel level) {
  switch (level) {
    case SystemLogLevel::error:
      return "error";
    case SystemLogLevel::standard:
      return "default";
    case SystemLogLevel::debug:
      return "debug";
  }
  return "debug";
}

}  // namespace orvane
