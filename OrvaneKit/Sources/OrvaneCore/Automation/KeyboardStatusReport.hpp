#pragma once

#include <optional>

#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"

namespace orvane {

// What a status request answers: the resolved keyboard, its catalog row and
// one vendor read, absent when the keyboard offers no vendor interface.
struct KeyboardStatusReport {
  KeyboardSummary keyboard;
  KeyboardModel model;
  std::optional<VendorSnapshot> snapshot;

  friend bool operator==(const KeyboardStatusReport&, const KeyboardStatusReport&) = default;
};

}  // namespace orvane
