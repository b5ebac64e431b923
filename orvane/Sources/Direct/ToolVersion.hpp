#pragma once

#include <optional>
#include <string>

#include "OrvaneControl/ControlResult.hpp"

namespace orvane {

// The release numbers a build carries: the short version and the build number.
struct ReleaseInfo {
  std::optional<std::string> shortVersion;
  std::optional<std::string> build;
};

// The version record of a release: none without a non-empty short version;
// the build "?" when it has none; protocol version 1.
std::optional<ControlVersion> bundleVersion(const ReleaseInfo& release);

// The tool's own version record: its release's when usable, else the
// application's beside it, else "dev" and "dev".
ControlVersion appControlVersion(const ReleaseInfo& tool,
                                 const std::optional<ReleaseInfo>& application = std::nullopt);

// The numbers this build of the tool was configured with.
ReleaseInfo toolRelease();

// appControlVersion of this build.
ControlVersion toolControlVersion();

}  // namespace orvane
