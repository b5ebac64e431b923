#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// A member name in snake case by the one fixed rule of the diagnostic files:
// a word ends before each upper-case letter, a run of capitals is a word of
// its own except its last letter when a lower-case letter follows, words are
// lower-cased and joined with "_". "wallTimeUtc" → "wall_time_utc",
// "exportID" → "export_id", "runIDs" → "run_i_ds", "sha256" stays.
std::string snakeCaseName(std::string_view name);

// The reverse, as record lines are read: a name without an inner "_" is kept
// as it is; otherwise the first part is lower-cased and every later part gets
// an upper-case first letter and a lower-case rest. Leading and trailing "_"
// stay in place. "wall_time_utc" → "wallTimeUtc".
std::string camelCaseName(std::string_view name);

// `value` with every member name, at every depth, converted back from snake
// case (camelCaseName). Two names that convert to the same one keep the last.
Json camelCaseMembers(const Json& value);

// The encoder of the journal's record lines and of every JSON file of the
// export archive: member names in snake case at every depth, members sorted,
// compact (no whitespace at all), "/" not escaped, dates as ISO 8601 UTC in
// whole seconds (the dates' own JSON form). One per batch or export, used by
// one thread at a time: it remembers the names it has converted.
class DiagnosticEncoder {
 public:
  // The JSON text of `value` (without a line feed).
  std::string encode(const Json& value);

  // `value` with its member names converted, for callers that add members of
  // their own before writing.
  Json snakeCaseMembers(const Json& value);

 private:
  const std::string& convert(const std::string& name);

  std::unordered_map<std::string, std::string> names_;
};

DiagnosticEncoder makeDiagnosticEncoder();

}  // namespace orvane
