#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/TaskHandle.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

namespace orvane::viewtest {

// A store for a view under test: it holds the state the test gives it and
// records what the view sends without reducing it, so that a test states
// exactly which action each gesture sends and which state the view draws.
template <class State, class Action>
class RecordingViewStore final : public ViewStore<State, Action> {
 public:
  explicit RecordingViewStore(State state) : state_(std::move(state)) {}

  const State& state() const override { return state_; }
  TaskHandle send(Action action) override {
    sent.push_back(std::move(action));
    return {};
  }
  Observation observe(std::function<void()> onChange) override {
    return observers_.add(std::move(onChange));
  }
  bool isPresent() const override { return true; }

  // Replaces the state and tells the view, as a processed action would.
  void setState(State state) {
    state_ = std::move(state);
    observers_.notify();
  }

  // What the view sent, in order; a test takes it to check and clear it.
  std::vector<Action> take() { return std::exchange(sent, {}); }

  std::vector<Action> sent;

 private:
  State state_;
  ObserverList observers_;
};

}  // namespace orvane::viewtest
