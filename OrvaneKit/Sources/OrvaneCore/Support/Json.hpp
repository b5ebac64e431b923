#pragma once

// The one JSON writer and the strict readers that every module uses.
//
// nlohmann::json keeps object keys sorted, which every output form of the
// system requires. The writer adds the forms nlohmann does not have: the pretty
// form with two-space indentation and " : " between key and value, and either
// form with "/" escaped as "\/" where a file format asks for it.
//
// The readers check the type and the range of every member they read:
// nlohmann's own get<uint8_t>() silently truncates, so it must never be used on
// outside input.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// A JSON text or member that does not have the expected shape. The message
// names the member path and what was wrong, in English.
struct JsonDecodingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class JsonStyle { compact, pretty };
enum class JsonSlashes { plain, escaped };

// Writes `value`. Compact has no whitespace at all; pretty indents by two
// spaces, writes " : " after keys and prints empty containers as {} and [].
// Strings keep non-ASCII characters as UTF-8; invalid UTF-8 is replaced by
// U+FFFD rather than failing. Doubles with an integral value print without a
// fraction (1.0 prints as 1).
std::string writeJson(const Json& value, JsonStyle style = JsonStyle::compact,
                      JsonSlashes slashes = JsonSlashes::plain);

// Parses one JSON text strictly (no comments, no trailing garbage) with a
// nesting limit, so that hostile input cannot exhaust the stack.
// Throws JsonDecodingError.
inline constexpr int kJsonMaxDepth = 256;
Json parseJson(std::string_view text);

namespace json {

// Paths in the readers are relative to the value a from_json was handed: "$"
// is that value, "$.key" its member. Readers that hand a value on to its
// type's from_json record where that value lies, so that an error deep inside
// nested records names the whole path from the document ("$.settings.color.g"),
// without each from_json having to know where its value came from.
namespace detail {
// Throws JsonDecodingError naming `path` from the document's root.
[[noreturn]] void fail(std::string_view path, std::string_view reason);
std::string typeName(const Json& value);
std::string memberPath(std::string_view parent, std::string_view key);

// While it lives, paths on this thread are relative to the value at `path`
// (itself relative to the enclosing one).
class NestedPath {
 public:
  explicit NestedPath(std::string_view path);
  ~NestedPath();
  NestedPath(const NestedPath&) = delete;
  NestedPath& operator=(const NestedPath&) = delete;

 private:
  std::string enclosing_;
};

template <class T>
inline constexpr bool isOptional = false;
template <class U>
inline constexpr bool isOptional<std::optional<U>> = true;

template <class T>
inline constexpr bool isCheckedInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class T>
T integer(const Json& value, std::string_view path) {
  if (value.is_number_unsigned()) {
    auto raw = value.get<std::uint64_t>();
    if (raw > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      fail(path, "number " + std::to_string(raw) + " is out of range");
    }
    return static_cast<T>(raw);
  }
  if (value.is_number_integer()) {
    auto raw = value.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (raw < 0) fail(path, "number " + std::to_string(raw) + " is out of range");
      if (static_cast<std::uint64_t>(raw) >
          static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        fail(path, "number " + std::to_string(raw) + " is out of range");
      }
    } else {
      if (raw < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          raw > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        fail(path, "number " + std::to_string(raw) + " is out of range");
      }
    }
    return static_cast<T>(raw);
  }
  if (value.is_number_float()) {
    // Accept a float only when it is exactly an integer of the target range
    // (1.0 is 1); 1.5 or 1e300 are errors, never rounded or wrapped.
    long double raw = value.get<double>();
    if (!std::isfinite(raw) || std::trunc(raw) != raw) fail(path, "number is not an integer");
    if (raw < static_cast<long double>(std::numeric_limits<T>::min()) ||
        raw > static_cast<long double>(std::numeric_limits<T>::max())) {
      fail(path, "number is out of range");
    }
    return static_cast<T>(raw);
  }
  fail(path, "expected a number, found " + typeName(value));
}
}  // namespace detail

// Reads `value` as T with type and range checks. `path` names the value in
// error messages ("$" is the value a from_json was handed, see above). T may be
// bool, any integer type, double, float, std::string, Json, std::vector<U>,
// std::optional<U> (null is absent) or any type with a from_json overload
// (which should itself use these readers).
template <class T>
T as(const Json& value, std::string_view path = "$");

template <class T>
struct Reader {
  static T read(const Json& value, std::string_view path) {
    if constexpr (std::is_same_v<T, Json>) {
      return value;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value.is_boolean())
        detail::fail(path, "expected a boolean, found " + detail::typeName(value));
      return value.get<bool>();
    } else if constexpr (detail::isCheckedInteger<T>) {
      return detail::integer<T>(value, path);
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!value.is_number())
        detail::fail(path, "expected a number, found " + detail::typeName(value));
      // A double beyond the range of float must not be converted (that is
      // undefined behaviour), and infinity is no value of any JSON text.
      double raw = value.get<double>();
      if (!std::isfinite(raw) ||
          std::fabs(raw) > static_cast<double>(std::numeric_limits<T>::max())) {
        detail::fail(path, "number is out of range");
      }
      return static_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string())
        detail::fail(path, "expected a string, found " + detail::typeName(value));
      return value.get<std::string>();
    } else {
      // A null reaches the type's from_json, whose own readers reject it
      // with the type they expected.
      try {
        detail::NestedPath nested(path);
        return value.get<T>();
      } catch (const JsonDecodingError&) {
        throw;
      } catch (const nlohmann::json::exception& error) {
        detail::fail(path, error.what());
      }
    }
  }
};

template <class U>
struct Reader<std::optional<U>> {
  static std::optional<U> read(const Json& value, std::string_view path) {
    if (value.is_null()) return std::nullopt;
    return Reader<U>::read(value, path);
  }
};

template <class U>
struct Reader<std::vector<U>> {
  static std::vector<U> read(const Json& value, std::string_view path) {
    if (!value.is_array())
      detail::fail(path, "expected an array, found " + detail::typeName(value));
    std::vector<U> result;
    result.reserve(value.size());
    std::size_t index = 0;
    for (const auto& element : value) {
      std::string elementPath = std::string(path) + "[" + std::to_string(index++) + "]";
      result.push_back(Reader<U>::read(element, elementPath));
    }
    return result;
  }
};

template <class T>
T as(const Json& value, std::string_view path) {
  return Reader<T>::read(value, path);
}

// Requires `object` to be a JSON object.
void requireObject(const Json& object, std::string_view path = "$");

// Reads the required member `key` of `object` (which must be an object).
// A missing member is an error; so is null, unless T is std::optional.
template <class T>
T read(const Json& object, std::string_view key, std::string_view path = "$") {
  requireObject(object, path);
  auto found = object.find(key);
  std::string memberPath = detail::memberPath(path, key);
  if (found == object.end()) {
    if constexpr (detail::isOptional<T>) {
      return std::nullopt;
    } else {
      detail::fail(memberPath, "is missing");
    }
  }
  return Reader<T>::read(*found, memberPath);
}

// Reads an optional member: absent or null gives std::nullopt; any other value
// must have the expected type.
template <class T>
std::optional<T> readOptional(const Json& object, std::string_view key,
                              std::string_view path = "$") {
  return read<std::optional<T>>(object, key, path);
}

}  // namespace json
}  // namespace orvane
