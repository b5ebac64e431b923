/*
 * Derives the version record the tool reports: the build's configured numbers become a
 * ReleaseInfo, then a ControlVersion carrying the current protocol version, falling back to the
 * application's release and then to "dev" for both numbers.
 */
#include "Direct/ToolVersion.hpp"

#include "OrvaneControl/ControlProtocol.hpp"
#include "ToolVersionInfo.hpp"

namespace orvane {

std::optional<ControlVersion> bundleVersion(const ReleaseInfo& release) {
  // A missing or empty short version makes the whole release unusable, whatever its build number.
  if (!release.shortVersion || release.shortVersion->empty()) return std::nullopt;
  return ControlVersion{*release.shortVersion, release.build.value_or("?"),
                        ControlProtocol::version};
}

ControlVersion appControlVersion(const ReleaseInfo& tool,
                                 const std::optional<ReleaseInfo>& application) {
  if (auto version = bundleVersion(tool)) return *version;
  if (application) {
    if (auto version = bundleVersion(*application)) return *version;
  }
  return ControlVersion{"dev", "dev", ControlProtocol::version};
}

ReleaseInfo toolRelease() {
  auto text = [](const char* value) -> std::optional<std::string> {
    // Null and empty constants both count as unset.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
  return ReleaseInfo{text(toolversion::kShortVersion), text(toolversion::kBuildNumber)};
}

ControlVersion toolControlVersion() { return appControlVersion(toolRelease()); }

}  // namespace orvane
