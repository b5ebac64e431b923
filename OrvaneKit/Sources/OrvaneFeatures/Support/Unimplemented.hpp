#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// The unimplemented form of a client member, converting to the member's
// std::function whatever its signature, so that a client declares each
// member's test form once, as the member's default:
//
//   std::function<Battery(const Keyboard&)> battery = unimplementedFailing("KeyboardClient",
//   "battery");
//
// `client` and `member` must outlive the function (string literals do).
struct UnimplementedFailing {
  std::string_view client;
  std::string_view member;

  template <class R, class... Args>
  operator std::function<R(Args...)>() const {
    return [client = client, member = member](Args...) -> R { failUnimplemented(client, member); };
  }
};

// Reports the call, then returns what `fallback` gives: for members that
// cannot fail.
template <class Fallback>
struct UnimplementedReturning {
  std::string_view client;
  std::string_view member;
  Fallback fallback;

  template <class R, class... Args>
  operator std::function<R(Args...)>() const {
    return [client = client, member = member, fallback = fallback](Args...) -> R {
      reportUnimplemented(client, member);
      return fallback();
    };
  }
};

// Reports the call, then returns a value-initialised result: nothing, false,
// an empty list, no value, a default record, or a stream handle that reads as
// ended.
struct UnimplementedReturningDefault {
  std::string_view client;
  std::string_view member;

  template <class R, class... Args>
  operator std::function<R(Args...)>() const {
    return [client = client, member = member](Args...) -> R {
      reportUnimplemented(client, member);
      if constexpr (!std::is_void_v<R>) return R{};
    };
  }
};

inline UnimplementedFailing unimplementedFailing(std::string_view client, std::string_view member) {
  return {client, member};
}

inline UnimplementedReturningDefault unimplementedReturning(std::string_view client,
                                                            std::string_view member) {
  return {client, member};
}

template <class Fallback>
UnimplementedReturning<std::decay_t<Fallback>> unimplementedReturning(std::string_view client,
                                                                      std::string_view member,
                                                                      Fallback&& fallback) {
  return {client, member, std::forward<Fallback>(fallback)};
}

}  // namespace orvane
