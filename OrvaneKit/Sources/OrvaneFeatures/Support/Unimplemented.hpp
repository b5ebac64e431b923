#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace orvane {

// What a dependency client's test value throws when a member that can fail is
// called without a test having replaced it. It names the member, so that the
// failing test says which one it forgot.
struct UnimplementedError : std::exception {
  explicit UnimplementedError(std::string member);
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& member() const noexcept { return member_; }

 private:
  std::string member_;
  std::string text_;
};

// The text reported for a call of an unimplemented member:
// "Unimplemented: 'Client.member'".
std::string unimplementedIssueText(std::string_view client, std::string_view member);

// Reports the call as an issue; members that cannot fail then return their
// harmless fallback.
void reportUnimplemented(std::string_view client, std::string_view member);

// Reports the call as an issue, then throws UnimplementedError naming the member.
[[noreturn]] void failUnimplemented(std::string_view client, std::string_view member);

}  // namespace orvane
