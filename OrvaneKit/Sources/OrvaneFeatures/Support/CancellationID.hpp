#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace orvane {

// Names the effects of one kind, so that a newer one can replace the older or
// an action can cancel it: any value of a feature's enumeration
// (`ConfigurationFeature::CancelID::load`), or any other value with equality
// and std::hash. Values of different types never match. The store keeps an ID
// together with the scope path its effect was started under (EffectScope), so
// that equal IDs of two children, or of two instances of one child, never meet.
class CancellationID {
 public:
  // Implicit, so that a feature passes its enumerator where an ID is asked for.
  template <class E>
  requires std::is_enum_v<E> CancellationID(E value)  // NOLINT(google-explicit-constructor)
      : type_(typeid(E)),
        hash_(static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(value))) {}

  template <class T>
  requires(!std::is_enum_v<T> && !std::same_as<T, CancellationID> && std::equality_comparable<T> &&
           requires(const T& value) { std::hash<T>{}(value); })
      CancellationID(const T& value)  // NOLINT(google-explicit-constructor)
      : type_(typeid(T)),
        hash_(std::hash<T>{}(value)),
        value_(std::make_shared<Holder<T>>(value)) {}

  std::size_t hash() const { return hash_ ^ type_.hash_code(); }

  friend bool operator==(const CancellationID& a, const CancellationID& b) {
    if (a.type_ != b.type_ || a.hash_ != b.hash_) return false;
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return a.value_->equals(*b.value_);
  }

 private:
  struct Value {
    virtual ~Value() = default;
    // Only called with a Value of the same type.
    virtual bool equals(const Value& other) const = 0;
  };
  template <class T>
  struct Holder final : Value {
    explicit Holder(const T& held) : value(held) {}
    bool equals(const Value& other) const override {
      return value == static_cast<const Holder&>(other).value;
    }
    T value;
  };

  std::type_index type_;
  std::size_t hash_;
  // Held for values that are not enumerators, whose hashes may collide.
  std::shared_ptr<const Value> value_;
};

}  // namespace orvane
