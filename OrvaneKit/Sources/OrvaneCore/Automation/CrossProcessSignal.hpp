#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace orvane {

// The signals processes send each other. An implementation that crosses
// processes names each by its text form, which is its case name.
enum class CrossProcessSignal {
  configurationChanged,       // a keyboard's configuration was changed by the sender
  automationActivityChanged,  // the sender recorded an automation call
};

inline constexpr std::array<CrossProcessSignal, 2> kAllCrossProcessSignals{
    CrossProcessSignal::configurationChanged, CrossProcessSignal::automationActivityChanged};

// "configurationChanged" or "automationActivityChanged".
std::string_view toString(CrossProcessSignal signal);
// Exact, case-sensitive inverse of toString.
std::optional<CrossProcessSignal> crossProcessSignalFromString(std::string_view text);

}  // namespace orvane

template <>
struct std::hash<orvane::CrossProcessSignal> {
  std::size_t operator()(orvane::CrossProcessSignal signal) const noexcept {
    return std::hash<int>{}(static_cast<int>(signal));
  }
};
