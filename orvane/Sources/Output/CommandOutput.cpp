/*
 * Turns a CLIError into either a JSON error document on the output stream or a "错误：" line on the
 * error stream, each ending in a line break and a flush.
 */
#include "Output/CommandOutput.hpp"

#include <ostream>

#include "OrvaneCore/Support/Json.hpp"
#include "Output/ResultText.hpp"

namespace orvane {

std::string errorJSON(const CLIError& error, JsonStyle style) {
  try {
    Json document = Json::object();
    document["error"] = Json(error.output());
    return writeJson(document, style, JsonSlashes::plain);
  } catch (const std::exception&) {
    // Any exception while building or writing the document gives an empty object, so JSON mode
    // still prints one parseable line.
    return "{}";
  }
}

void printError(const CLIError& error, bool json, bool compact, std::ostream& output,
                std::ostream& errorStream) {
  if (json) {
    output << errorJSON(error, compact ? JsonStyle::compact : JsonStyle::pretty) + "\n"
           << std::flush;
    return;
  }
  errorStream << "错误：" + ResultText::error(error) + "\n" << std::flush;
}

}  // namespace orvane
