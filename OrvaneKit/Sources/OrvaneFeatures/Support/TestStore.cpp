/*
 * Builds the state-mismatch report a test store prints. Both state descriptions are split into
 * lines and compared with a longest-common-subsequence table, and a bare message is used when
 * either description is missing.
 */
#include "OrvaneFeatures/Support/TestStore.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace orvane {
namespace {

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  // Empty text gives no lines, and a trailing newline adds no empty last line.
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The two texts line by line: common lines indented, lines only in the
// expected text marked "-", lines only in the actual one "+" (a longest common
// subsequence of lines, which is plenty for a test's state).
std::string lineDifference(std::string_view expected, std::string_view actual) {
  const auto left = linesOf(expected);
  const auto right = linesOf(actual);
  const std::size_t rows = left.size() + 1;
  const std::size_t columns = right.size() + 1;
  // Each cell holds the length of the longest common subsequence of the lines from left[i] and
  // right[j] onward. The extra row and column stay zero, as the empty suffixes.
  std::vector<std::size_t> common(rows * columns, 0);
  for (std::size_t i = left.size(); i-- > 0;) {
    for (std::size_t j = right.size(); j-- > 0;) {
      common[i * columns + j] = left[i] == right[j] ? common[(i + 1) * columns + j + 1] + 1
                                                    : std::max(common[(i + 1) * columns + j],
                                                               common[i * columns + j + 1]);
    }
  }
  std::string out;
  const auto line = [&](char mark, std::string_view text) {
    out.append("  ").push_back(mark);
    out.append(" ").append(text).push_back('\n');
  };
  std::size_t i = 0;
  std::size_t j = 0;
  // Walks the table from the top left, and on a tie '+' lines come before '-' lines. For example,
  // expected a,b against actual a,c prints ' a', '+ c', '- b'.
  while (i < left.size() || j < right.size()) {
    if (i < left.size() && j < right.size() && left[i] == right[j]) {
      line(' ', left[i++]);
      ++j;
    } else if (j < right.size() &&
               (i == left.size() || common[i * columns + j + 1] >= common[(i + 1) * columns + j])) {
      line('+', right[j++]);
    } else {
      line('-', left[i++]);
    }
  }
  return out;
}

}  // namespace

std::string stateMismatchReport(const std::string& action,
                                const std::optional<std::string>& expected,
                                const std::optional<std::string>& actual) {
  std::string report = "The state after " + action + " differs from the expected state";
  // Without both descriptions no line comparison is possible.
  if (!expected || !actual) {
    return report + " (give the state to_json or operator<< to see how)";
  }
  return report + " (-: expected, +: actual):\n" + lineDifference(*expected, *actual);
}

}  // namespace orvane
