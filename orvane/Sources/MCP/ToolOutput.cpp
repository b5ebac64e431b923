/*
 * Builds the result object of a tool call. The text for people is one content item, and the
 * compact JSON encoding of the result or failure is a second content item. That JSON text is
 * parsed back into "structuredContent", so both forms carry the same data.
 */
#include "MCP/ToolOutput.hpp"

#include <utility>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

// Any Json exception while converting or writing yields "{}" instead of propagating out of the
// tool call.
template <class Value>
std::string compactJson(const Value& value) {
  try {
    return writeJson(Json(value), JsonStyle::compact, JsonSlashes::plain);
  } catch (const Json::exception&) {
    return "{}";
  }
}

// If parsing fails, the structured content becomes an empty object while the text form is still
// sent as is. "isError" is added only when true.
Json assemble(std::string_view text, std::string jsonText, bool isError) {
  Json structured;
  try {
    structured = parseJson(jsonText);
  } catch (const JsonDecodingError&) {
    structured = Json::object();
  }
  Json result = {
      {"content", Json::array({Json{{"type", "text"}, {"text", text}},
                               Json{{"type", "text"}, {"text", std::move(jsonText)}}})},
      {"structuredContent", std::move(structured)},
  };
  if (isError) result["isError"] = true;
  return result;
}

}  // namespace

void to_json(Json& json, const ToolOutput::ErrorPayload& value) {
  json = Json{{"error", value.error}};
}

std::string encodeResultJSON(const ControlResult& result) { return compactJson(result); }

std::string encodeErrorJSON(const ToolOutput::ErrorPayload& payload) {
  return compactJson(payload);
}

Json ToolOutput::build(std::string_view text, const ControlResult& result, bool isError) {
  return assemble(text, encodeResultJSON(result), isError);
}

Json ToolOutput::build(std::string_view text, const ControlFailure& failure, bool isError) {
  return assemble(text, encodeErrorJSON(ErrorPayload{failure}), isError);
}

}  // namespace orvane
