/*
 * Formats and reports calls to unimplemented client members; the failing path reports the issue
 * first, then throws an error that carries only the member name.
 */
#include "OrvaneFeatures/Support/Unimplemented.hpp"

#include <utility>

#include "OrvaneFeatures/Support/IssueReporting.hpp"

namespace orvane {

// The what() text is built once here, so what() can hand back a stored pointer without allocating.
UnimplementedError::UnimplementedError(std::string member)
    : member_(std::move(member)), text_("unimplemented: " + member_) {}

std::string unimplementedIssueText(std::string_view client, std::string_view member) {
  std::string text = "Unimplemented: '";
  text.append(client).append(".").append(member).append("'");
  return text;
}

void reportUnimplemented(std::string_view client, std::string_view member) {
  reportIssue(unimplementedIssueText(client, member));
}

void failUnimplemented(std::string_view client, std::string_view member) {
  reportUnimplemented(client, member);
  throw UnimplementedError(std::string(member));
}

}  // namespace orvane
