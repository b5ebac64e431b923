#include "OrvaneCore/Support/Json.hpp"

#include <cmath>

namespace orvane {

namespace {

std::string escapeSlashes(std::string text) {
  // '/' can only occur inside strings in JSON text, so a plain replacement
  // touches nothing but string content.
  std::string result;
  result.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '/') result += '\\';
    result += c;
  }
  return result;
}

std::string scalar(const Json& value) {
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 1e15) {
      return std::to_string(static_cast<long long>(number));
    }
    if (!std::isfinite(number)) return "null";
  }
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void writeCompact(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ':';
        writeCompact(member, out);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        writeCompact(element, out);
      }
      out += ']';
      break;
    }
    default:
      out += scalar(value);
  }
}

// Whether `value` holds a floating-point number anywhere: the only values
// whose form here differs from nlohmann's own.
bool holdsFloat(const Json& value) {
  if (value.is_number_float()) return true;
  if (!value.is_structured()) return false;
  for (const auto& element : value) {
    if (holdsFloat(element)) return true;
  }
  return false;
}

// Whether arrays and objects in `text` nest more than `limit` deep. Only
// brackets outside strings count.
bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if (inString) {
      if (c == '\\') {
        ++index;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

void writePretty(const Json& value, std::string& out, int depth) {
  auto indent = [&out](int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); };
  switch (value.type()) {
    case Json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        break;
      }
      out += "{\n";
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += " : ";
        writePretty(member, out, depth + 1);
      }
      out += '\n';
      indent(depth);
      out += '}';
      break;
    }
    case Json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        break;
      }
      out += "[\n";
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ",\n";
        first = false;
        indent(depth + 1);
        writePretty(element, out, depth + 1);
      }
      out += '\n';
      indent(depth);
      out += ']';
      break;
    }
    default:
      out += scalar(value);
  }
}

}  // namespace

std::string writeJson(const Json& value, JsonStyle style, JsonSlashes slashes) {
  std::string out;
  if (style == JsonStyle::pretty) {
    writePretty(value, out, 0);
  } else if (holdsFloat(value)) {
    writeCompact(value, out);
  } else {
    // Without floating-point numbers the compact form is nlohmann's own,
    // written in one pass (control lines are written so, many per second).
    out = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return slashes == JsonSlashes::escaped ? escapeSlashes(std::move(out)) : out;
}

Json parseJson(std::string_view text) {
  // nlohmann's lexer reads a NUL byte as the end of its input, so that
  // "{}\0junk" would pass as "{}". No JSON text holds a raw NUL (inside a
  // string it must be escaped, outside one it is no white space).
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    throw JsonDecodingError("invalid JSON: NUL byte at offset " + std::to_string(nul));
  }
  // The depth is checked by a scan before the parse rather than by a parser
  // callback, which would make every parse slower; before it, so that a
  // deeply nested text is refused without first being built in memory.
  if (nestsDeeperThan(text, kJsonMaxDepth)) {
    throw JsonDecodingError("invalid JSON: nested deeper than " + std::to_string(kJsonMaxDepth) +
                            " levels");
  }
  Json result;
  try {
    result = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                         /*ignore_comments=*/false);
  } catch (const Json::exception& error) {
    // Not only parse_error: a number too large for a double ("1e400") is an
    // out_of_range error, and it must not escape as a foreign exception.
    throw JsonDecodingError(std::string("invalid JSON: ") + error.what());
  }
  return result;
}

namespace json {
namespace detail {

namespace {

// The path from the document's root of the value whose from_json runs on this
// thread; empty outside any, where paths are already from the root.
thread_local std::string enclosingPath;

std::string rootedPath(std::string_view path) {
  if (enclosingPath.empty() || path.empty() || path.front() != '$') return std::string(path);
  std::string rooted = enclosingPath;
  rooted.append(path.substr(1));
  return rooted;
}

}  // namespace

void fail(std::string_view path, std::string_view reason) {
  throw JsonDecodingError(rootedPath(path) + ": " + std::string(reason));
}

NestedPath::NestedPath(std::string_view path) : enclosing_(rootedPath(path)) {
  enclosing_.swap(enclosingPath);
}

NestedPath::~NestedPath() { enclosing_.swap(enclosingPath); }

std::string typeName(const Json& value) { return value.type_name(); }

std::string memberPath(std::string_view parent, std::string_view key) {
  return std::string(parent) + "." + std::string(key);
}

}  // namespace detail

void requireObject(const Json& object, std::string_view path) {
  if (!object.is_object()) {
    detail::fail(path, "expected an object, found " + detail::typeName(object));
  }
}

}  // namespace json
}  // namespace orvane
