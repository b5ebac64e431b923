#pragma once

#include <string_view>

namespace orvane {

// The one identifier that names the application everywhere: its D-Bus
// service, desktop and autostart files, log identifier, preferences domain,
// notification namespace and control-protocol application identifier. The
// tool uses it too, never an identifier of its own.
inline constexpr std::string_view kApplicationIdentifier = "com.orvane.OrvaneRuzezuv";

}  // namespace orvane
