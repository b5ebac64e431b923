/*
 * Builds AppVersion from the numbers the build was configured with and renders them for the
 * control socket and the settings window, with "?" standing in for either number the build left
 * empty.
 */
#include "Composition/AppVersion.hpp"

#include "AppBuildInfo.hpp"
#include "OrvaneControl/ControlProtocol.hpp"

namespace orvane {
namespace {

// Both renderings use this, so they agree on the placeholder.
std::string orQuestionMark(const std::string& number) { return number.empty() ? "?" : number; }

}  // namespace

AppVersion AppVersion::current() { return {appbuild::kShortVersion, appbuild::kBuildNumber}; }

ControlVersion AppVersion::controlVersion() const {
  return ControlVersion{orQuestionMark(shortVersion), orQuestionMark(build),
                        ControlProtocol::version};
}

std::string AppVersion::text() const {
  return orQuestionMark(shortVersion) + " (" + orQuestionMark(build) + ")";
}

}  // namespace orvane
