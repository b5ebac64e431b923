#pragma once

#include <cstddef>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "OrvaneCore/Support/CaseAccess.hpp"

namespace orvane {

namespace detail {
template <class T>
inline constexpr bool isVariant = false;
template <class... T>
inline constexpr bool isVariant<std::variant<T...>> = true;
}  // namespace detail

// What every error enumeration of the system shares: an exception whose
// payload is one case of `Cases::Case`, either a std::variant of small
// structs or a plain enum class. The case is fixed when the error is made and
// can only be read afterwards, so what(), built once from it, always
// describes the case the error carries.
//
// `Cases` holds the case structs, `Case` and `caseNames` (each case's name as
// written in code, in the order of Case). The error type derives from
// CaseError<Error, ErrorCases>, so that the cases are named through it
// (OrvaneError::Timeout), and keeps only its named factories. what() is the
// case name, unless the error declares
// `static std::string describe(const Case&)` for a fuller English text.
template <class Error, class Cases>
class CaseError : public std::exception, public Cases, public CaseAccess<CaseError<Error, Cases>> {
 public:
  using Case = typename Cases::Case;

  static_assert(std::is_enum_v<Case> || detail::isVariant<Case>,
                "a case is a variant alternative or an enumerator");

  explicit CaseError(Case value) : value_(std::move(value)), description_(describeCase(value_)) {}

  // as<C>() and is<C>() ask for a case (variant cases only).
  const Case& value() const noexcept { return value_; }

  // The case's name as written in code ("malformedReply").
  std::string_view caseName() const noexcept { return nameOf(value_); }

  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const Error& a, const Error& b) { return a.value() == b.value(); }

 private:
  static std::size_t indexOf(const Case& value) noexcept {
    if constexpr (std::is_enum_v<Case>) {
      return static_cast<std::size_t>(value);
    } else {
      return value.index();
    }
  }

  static std::string_view nameOf(const Case& value) noexcept {
    if constexpr (detail::isVariant<Case>) {
      static_assert(std::size(Cases::caseNames) == std::variant_size_v<Case>, "one name per case");
    }
    const std::size_t index = indexOf(value);
    return index < std::size(Cases::caseNames) ? Cases::caseNames[index] : "unknown";
  }

  static std::string describeCase(const Case& value) {
    if constexpr (requires { Error::describe(value); }) {
      return Error::describe(value);
    } else {
      return std::string(nameOf(value));
    }
  }

  Case value_;
  std::string description_;
};

}  // namespace orvane
