#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/Support/ActionDescription.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

namespace orvane::viewtest {

// A store for a view under test: it holds the state the test gives it and
// records what the view sends instead of reducing it, so that a test sets any
// state directly and checks each gesture's action.
template <class State, class Action>
class RecordingStore final : public ViewStore<State, Action> {
 public:
  explicit RecordingStore(State state) : state_(std::move(state)) {}

  const State& state() const override { return state_; }
  TaskHandle send(Action action) override {
    sent.push_back(std::move(action));
    return {};
  }
  Observation observe(std::function<void()> onChange) override {
    return observers_.add(std::move(onChange));
  }
  bool isPresent() const override { return true; }

  // Changes the state as a reducer would, and tells the view.
  void change(const std::function<void(State&)>& edit) {
    edit(state_);
    observers_.notify();
  }

  // The cases sent so far, by name ("ConfigurationFeature::SaveTapped").
  std::vector<std::string> sentNames() const {
    std::vector<std::string> names;
    for (const auto& action : sent) names.push_back(describeAction(action));
    return names;
  }
  // The sent actions of one case, in order.
  template <class Case>
  std::vector<Case> sentOf() const {
    std::vector<Case> chosen;
    for (const auto& action : sent) {
      if (const auto* one = std::get_if<Case>(&action)) chosen.push_back(*one);
    }
    return chosen;
  }
  std::vector<std::string> take() {
    auto names = sentNames();
    sent.clear();
    return names;
  }

  std::vector<Action> sent;

 private:
  State state_;
  ObserverList observers_;
};

using ConfigurationStore =
    RecordingStore<ConfigurationFeature::State, ConfigurationFeature::Action>;

}  // namespace orvane::viewtest
