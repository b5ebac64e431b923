#pragma once

// What a header needs to declare the JSON coding of its types (to_json,
// from_json, a json::Reader specialisation) without all of nlohmann: the
// sources that code, read or write JSON include Json.hpp.

#include <nlohmann/json_fwd.hpp>

namespace orvane {

using Json = nlohmann::json;

namespace json {
// Defined in Json.hpp.
template <class T>
struct Reader;
}  // namespace json

}  // namespace orvane
