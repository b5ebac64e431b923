#pragma once

// Writing helpers shared by the control records: an absent optional field is
// left out of the object, never written as null.

#include <optional>
#include <string_view>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane::controljson {

template <class T>
void putIfPresent(Json& object, std::string_view key, const std::optional<T>& value) {
  if (value) object[std::string(key)] = *value;
}

}  // namespace orvane::controljson
