#include "OrvaneControl/ControlClientError.hpp"

#include <array>

namespace orvane {

namespace {
constexpr std::array<std::string_view, 7> kCaseNames = {
    "pathTooLong", "notASocket",   "system",           "unavailable",
    "timeout",     "disconnected", "malformedResponse"};
static_assert(kCaseNames.size() == std::variant_size_v<ControlClientError::Case>);
}  // namespace

ControlClientError::ControlClientError(Case value) : value(std::move(value)) {
  description_ = std::string(caseName());
  if (auto* tooLong = as<PathTooLong>()) {
    description_ += "(" + tooLong->path + ")";
  } else if (auto* notSocket = as<NotASocket>()) {
    description_ += "(" + notSocket->path + ")";
  } else if (auto* system = as<System>()) {
    description_ += "(" + system->operation + ", " + std::to_string(system->code) + ")";
  }
}

std::string_view ControlClientError::caseName() const noexcept { return kCaseNames[value.index()]; }

}  // namespace orvane
