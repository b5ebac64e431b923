#pragma once

// Composition of reducers. A reducer here is anything callable as
// `Effect<Action>(State&, const Action&)`: a feature's own step (a lambda
// calling a member function), or what the helpers below return.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/Scoping.hpp"

namespace orvane {

// Runs `reducers` on the action in the order given and merges their effects
// in the same order. (The order of a function's arguments is unspecified in
// C++, so reducers are never combined as arguments of Effect::merge.)
template <class State, class Action, class... Reducers>
Effect<Action> combine(State& state, const Action& action, Reducers&&... reducers) {
  std::vector<Effect<Action>> effects;
  effects.reserve(sizeof...(Reducers));
  (effects.push_back(std::invoke(reducers, state, action)), ...);
  return Effect<Action>::merge(std::move(effects));
}

// The child feature `child` on the parent's field `Field`, for the actions in
// the parent's case `Case`: the child reduces its own state for its own
// actions, and its effects come back wrapped in `Case`, in the child's own
// cancellation scope. `child` must outlive the returned reducer (a member of
// the parent feature, used within its reduce).
template <auto Field, class Case, class Child>
auto scope(Child& child) {
  return
      [&child](auto& state, const auto& action) -> Effect<std::remove_cvref_t<decltype(action)>> {
        using ParentAction = std::remove_cvref_t<decltype(action)>;
        const Case* carried = std::get_if<Case>(&action);
        if (carried == nullptr) return {};
        return child.reduce(state.*Field, carried->action)
            .map(&scoping::embed<ParentAction, Case>, EffectScope::of<Case>());
      };
}

// The optional child `child` (an OptionalChild on `Field`, actions in `Case`)
// around the parent's own step `parent`:
// - for an action in `Case` the child reduces first, then `parent` sees the
//   action; while the child is absent only `parent` sees it;
// - the child's effects run in the scope of its instance;
// - when `parent` replaces the child (a newly built state, even for the same
//   keyboard) or drops it, every effect of the old instance is cancelled, what
//   it still sends is dropped, and the effect the old child returned for this
//   action is not started.
template <auto Field, class Case, class Child, class Parent>
auto ifLet(Child& child, Parent parent) {
  return [&child, parent = std::move(parent)](
             auto& state,
             const auto& action) mutable -> Effect<std::remove_cvref_t<decltype(action)>> {
    using ParentAction = std::remove_cvref_t<decltype(action)>;
    auto& slot = state.*Field;
    const std::uint64_t before = slot.instance();
    Effect<ParentAction> childEffect;
    if (const Case* carried = std::get_if<Case>(&action); carried != nullptr && slot) {
      childEffect = child.reduce(*slot, carried->action)
                        .map(&scoping::embed<ParentAction, Case>, EffectScope::of<Case>(before));
    }
    Effect<ParentAction> parentEffect = std::invoke(parent, state, action);
    if (before != 0 && slot.instance() != before) {
      return Effect<ParentAction>::merge(Effect<ParentAction>::endInstance(before),
                                         std::move(parentEffect));
    }
    return Effect<ParentAction>::merge(std::move(childEffect), std::move(parentEffect));
  };
}

}  // namespace orvane
