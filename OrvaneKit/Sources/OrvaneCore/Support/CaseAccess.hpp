#pragma once

#include <utility>
#include <variant>

namespace orvane {

// What every enumeration with associated values shares: asking which case a
// value holds. `Self` derives from CaseAccess<Self> and holds its case as a
// std::variant, either in a data member `value` (the plain value types) or
// behind a member function `value()` (the errors of CaseError).
//
// A value type stays an aggregate whose only member is `value`; its
// factories build it with of(), which its own members reach unqualified:
//
//   struct Charging : CaseAccess<Charging> {
//     struct On { ... };
//     struct Off { ... };
//     using Case = std::variant<On, Off>;
//     Case value;
//     static Charging on() { return of(On{}); }
//     friend bool operator==(const Charging&, const Charging&) = default;
//   };
template <class Self>
class CaseAccess {
 public:
  // The payload when the value is case C, else nullptr.
  template <class C>
  const C* as() const noexcept {
    return std::get_if<C>(&cases());
  }
  template <class C>
  bool is() const noexcept {
    return std::holds_alternative<C>(cases());
  }

  // Holds nothing of its own, so that a defaulted == of Self compares only
  // Self's members.
  friend constexpr bool operator==(const CaseAccess&, const CaseAccess&) = default;

 protected:
  // A value of the given case: Self is an aggregate of this base and then
  // `value`.
  template <class C>
  static Self of(C payload) {
    return Self{{}, std::move(payload)};
  }

 private:
  const auto& cases() const noexcept {
    const Self& self = static_cast<const Self&>(*this);
    if constexpr (requires { self.value(); }) {
      return self.value();
    } else {
      return self.value;
    }
  }
};

}  // namespace orvane
