#pragma once

#include <stdexcept>

#include "OrvaneCore/Domain/KeyboardModel.hpp"

namespace orvane::testing {

// A catalogued keyboard without backlight, whose texts differ from a lit one's.
inline const KeyboardModel& unlit() {
  for (const auto& model : KeyboardModel::all()) {
    if (model.lighting == KeyboardModel::Lighting::none) return model;
  }
  throw std::logic_error("no model without lighting");
}

}  // namespace orvane::testing
