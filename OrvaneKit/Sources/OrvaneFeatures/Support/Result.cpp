/*
 * Builds an Error from a caught exception, with its message worded by the presentation layer.
 */
#include "OrvaneFeatures/Support/Result.hpp"

#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

Error Error::current(const std::exception& handled) {
  return Error(messageOf(handled), std::current_exception());
}

std::string Error::messageOf(const std::exception& error) {
  return orvane::userFacingMessage(error);
}

}  // namespace orvane
