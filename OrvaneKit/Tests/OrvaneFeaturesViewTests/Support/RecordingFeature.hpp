#pragma once

#include <memory>
#include <vector>

#include "OrvaneFeatures/Support/Effect.hpp"

namespace orvane::viewtest {

// A feature that keeps every action its store processes, then lets `F`
// handle it: what a view sent, and what followed, for a view's test.
template <class F>
struct RecordingFeature {
  using State = typename F::State;
  using Action = typename F::Action;

  Effect<Action> reduce(State& state, const Action& action) {
    actions->push_back(action);
    return inner.reduce(state, action);
  }

  // How many processed actions were of case `Case`.
  template <class Case>
  std::size_t count() const {
    std::size_t found = 0;
    for (const auto& action : *actions) found += std::holds_alternative<Case>(action) ? 1 : 0;
    return found;
  }

  F inner;
  std::shared_ptr<std::vector<Action>> actions = std::make_shared<std::vector<Action>>();
};

}  // namespace orvane::viewtest
