/*
 * Converts JSON member names between camel case and snake case by plain ASCII rules, recursing
 * through objects and arrays and leaving other values as they are. DiagnosticEncoder caches each
 * converted name in names_, so a repeated key is converted once. encode writes the converted tree
 * as compact JSON.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticEncoder.hpp"

#include <vector>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

// ASCII only and independent of the C locale; every other byte counts as neither case.
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
char toLower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char toUpper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = toLower(c);
  return result;
}

}  // namespace

std::string snakeCaseName(std::string_view name) {
  if (name.empty()) return {};
  std::vector<std::string_view> words;
  std::size_t wordStart = 0;
  // The search starts at 1 so that a capital first letter does not make an empty first word.
  std::size_t searchFrom = 1;
  while (true) {
    std::size_t upper = searchFrom;
    while (upper < name.size() && !isUpper(name[upper])) ++upper;
    if (upper >= name.size()) break;
    words.push_back(name.substr(wordStart, upper - wordStart));
    std::size_t lower = upper;
    while (lower < name.size() && !isLower(name[lower])) ++lower;
    // Capitals run to the end, as in "exportID": they form the last word, giving "export_id".
    if (lower >= name.size()) {
      wordStart = upper;
      break;
    }
    // One capital before a lower-case letter: in "wallTime", "wall" is pushed and the next word
    // starts at "T".
    if (lower == upper + 1) {
      wordStart = upper;
    } else {
      // A run of capitals: all but the last form a word, the last one starts
      // the next word together with the lower-case letters after it.
      words.push_back(name.substr(upper, lower - 1 - upper));
      // For "runIDs" this pushes "I" and starts the next word at "D", giving "run_i_ds".
      wordStart = lower - 1;
    }
    searchFrom = lower + 1;
  }
  words.push_back(name.substr(wordStart));
  std::string result;
  // One extra byte per word covers the separators.
  result.reserve(name.size() + words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) result += '_';
    result += lowered(words[i]);
  }
  return result;
}

std::string camelCaseName(std::string_view name) {
  std::size_t first = name.find_first_not_of('_');
  if (first == std::string_view::npos) return std::string(name);
  std::size_t last = name.find_last_not_of('_');
  std::string_view key = name.substr(first, last - first + 1);
  // Without an inner "_", names such as "sha256" and "_x_" come back unchanged.
  if (key.find('_') == std::string_view::npos) return std::string(name);
  std::string result(name.substr(0, first));
  bool firstPart = true;
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t end = key.find('_', start);
    if (end == std::string_view::npos) end = key.size();
    std::string_view part = key.substr(start, end - start);
    // Empty parts from a doubled "_" are skipped: "a__b" gives "aB".
    if (!part.empty()) {
      if (firstPart) {
        result += lowered(part);
        firstPart = false;
      } else {
        // Only the first letter of a later part is raised, so "export_id" gives "exportId".
        result += toUpper(part.front());
        result += lowered(part.substr(1));
      }
    }
    start = end + 1;
  }
  result += name.substr(last + 1);
  return result;
}

Json camelCaseMembers(const Json& value) {
  if (value.is_object()) {
    Json result = Json::object();
    for (const auto& [name, member] : value.items()) {
      result[camelCaseName(name)] = camelCaseMembers(member);
    }
    return result;
  }
  if (value.is_array()) {
    Json result = Json::array();
    for (const auto& element : value) result.push_back(camelCaseMembers(element));
    return result;
  }
  return value;
}

const std::string& DiagnosticEncoder::convert(const std::string& name) {
  auto found = names_.find(name);
  // References to an unordered_map's mapped values survive rehashing, so the returned reference
  // stays valid while later names are added.
  if (found == names_.end()) found = names_.emplace(name, snakeCaseName(name)).first;
  return found->second;
}

Json DiagnosticEncoder::snakeCaseMembers(const Json& value) {
  if (value.is_object()) {
    Json result = Json::object();
    for (const auto& [name, member] : value.items()) {
      result[convert(name)] = snakeCaseMembers(member);
    }
    return result;
  }
  if (value.is_array()) {
    Json result = Json::array();
    for (const auto& element : value) result.push_back(snakeCaseMembers(element));
    return result;
  }
  return value;
}

std::string DiagnosticEncoder::encode(const Json& value) {
  return writeJson(snakeCaseMembers(value), JsonStyle::compact, JsonSlashes::plain);
}

DiagnosticEncoder makeDiagnosticEncoder() { return DiagnosticEncoder{}; }

}  // namespace orvane
