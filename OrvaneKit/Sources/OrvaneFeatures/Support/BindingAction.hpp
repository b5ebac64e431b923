#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

#include "OrvaneFeatures/Support/Effect.hpp"

namespace orvane {

// A write of one field of a feature's state, sent by a view's two-way control
// (a text field, a section picker): a case of the feature's action,
//
//   using Action = std::variant<BindingAction<State>, ...>;
//   store->send(BindingAction<State>::set(&State::presetName, text));
//
// which bindingReducer<State>() applies before the feature's own step sees it.
// Two bindings are equal when they set the same field to equal values. A
// default binding sets nothing.
template <class State>
class BindingAction {
 public:
  BindingAction() = default;

  template <class Value, class Given>
  requires std::constructible_from<Value, Given&&> && std::equality_comparable<Value>
  static BindingAction set(Value State::*field, Given&& value) {
    return BindingAction(
        std::make_shared<const FieldChange<Value>>(field, Value(std::forward<Given>(value))));
  }

  void apply(State& state) const {
    if (change_) change_->apply(state);
  }

  // Whether it sets `field`.
  template <class Value>
  bool sets(Value State::*field) const {
    return value(field) != nullptr;
  }

  // The value it gives `field`, or null when it sets another field.
  template <class Value>
  const Value* value(Value State::*field) const {
    const auto* change = dynamic_cast<const FieldChange<Value>*>(change_.get());
    return change != nullptr && change->field == field ? &change->value : nullptr;
  }

  friend bool operator==(const BindingAction& a, const BindingAction& b) {
    if (!a.change_ || !b.change_) return !a.change_ && !b.change_;
    return a.change_->equals(*b.change_);
  }

 private:
  struct Change {
    virtual ~Change() = default;
    virtual void apply(State& state) const = 0;
    virtual bool equals(const Change& other) const = 0;
  };

  template <class Value>
  struct FieldChange final : Change {
    FieldChange(Value State::*changed, Value given) : field(changed), value(std::move(given)) {}
    void apply(State& state) const override { state.*field = value; }
    bool equals(const Change& other) const override {
      const auto* same = dynamic_cast<const FieldChange*>(&other);
      return same != nullptr && same->field == field && same->value == value;
    }
    Value State::*field;
    Value value;
  };

  explicit BindingAction(std::shared_ptr<const Change> change) : change_(std::move(change)) {}

  std::shared_ptr<const Change> change_;
};

// The reducer that applies every BindingAction<State> to its field and
// returns no effect; the feature's own step may look at the binding afterwards
// (binding.sets(&State::x)) to react to it.
template <class State>
auto bindingReducer() {
  return [](State& state, const auto& action) -> Effect<std::remove_cvref_t<decltype(action)>> {
    if (const auto* binding = std::get_if<BindingAction<State>>(&action)) binding->apply(state);
    return {};
  };
}

}  // namespace orvane
