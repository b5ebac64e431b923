#pragma once

// The application's state-management runtime: every screen is a feature with
// a State (a value with ==), an Action (a std::variant of one struct per case)
// and a reducer that changes the state and returns an Effect. A Store reduces
// on the main thread, runs effects on workers and hands what they send back to
// the main thread. Every feature has the same shape:
//
//   class CounterFeature {
//    public:
//     struct ResetConfirmed { friend bool operator==(ResetConfirmed, ResetConfirmed) = default; };
//     struct State {
//       int count = 0;
//       std::optional<AlertState<ResetConfirmed>> alert;
//       friend bool operator==(const State&, const State&) = default;
//     };
//     struct Load {};
//     struct Loaded { Result<int> count; };
//     struct Alert { PresentationAction<ResetConfirmed> action; };
//     using Action = std::variant<BindingAction<State>, Load, Loaded, Alert>;
//     enum class CancelID { load };
//
//     explicit CounterFeature(std::shared_ptr<const Dependencies> dependencies)
//         : dependencies_(std::move(dependencies)) {}
//
//     // The helpers the feature composes, around its own step.
//     Effect<Action> reduce(State& state, const Action& action) {
//       return combine(state, action, bindingReducer<State>(),
//                      presentingAlert<&State::alert, Alert>(
//                          [this](State& s, const Action& a) { return core(s, a); }));
//     }
//
//    private:
//     // One case of the action each; a longer case calls a member named after it.
//     Effect<Action> core(State& state, const Action& action) {
//       return std::visit(
//           Overloaded{
//               [](const BindingAction<State>&) -> Effect<Action> { return {}; },
//               [&](const Load&) {
//                 return Effect<Action>::run(
//                     [client = dependencies_->counterClient](Send<Action> send,
//                                                             std::stop_token stop) {
//                       send(Loaded{resultOf([&] { return client.count(stop); })});
//                     },
//                     {.id = CancelID::load, .cancelInFlight = true});
//               },
//               [&](const Loaded& loaded) -> Effect<Action> {
//                 if (const int* count = std::get_if<int>(&loaded.count)) state.count = *count;
//                 return {};
//               },
//               [&](const Alert& alert) -> Effect<Action> {
//                 // The alert is already cleared.
//                 if (std::holds_alternative<ResetConfirmed>(alert.action)) state.count = 0;
//                 return {};
//               },
//           },
//           action);
//     }
//
//     std::shared_ptr<const Dependencies> dependencies_;  // given by whoever builds the store
//   };
//
// - Reducers run on the main thread, one action at a time, and only change the
//   state; they never block and never call a dependency client. Work goes into
//   an Effect: `run` copies the client members it calls when it is built and
//   sends exactly one result action; a cancelled effect sends nothing.
// - Children: a parent holds a child's state in a field (an OptionalChild for a
//   child that may be absent) and its actions in a case `struct X {
//   Child::Action action; };`; its reducer combines bindingReducer, one
//   scope<&State::field, X>(child_) per child and its own step, the last
//   wrapped in ifLet for an optional child (Reducer.hpp). Parents talk to
//   children by sending the child's actions as effects; children talk up
//   through a `delegate` case that their own reducer ignores.
// - Views take a std::shared_ptr<ViewStore<State, Action>> (ViewStore.hpp):
//   store.view() or one scoped from it, and keep the TaskHandle of the action
//   that starts their work to cancel it when they are hidden for good.
// - Tests drive a feature through TestStore (TestStore.hpp).
// - A feature's header includes what it uses of Effect.hpp, Reducer.hpp
//   (combine, scope, ifLet), OptionalChild.hpp, BindingAction.hpp,
//   AlertState.hpp and Result.hpp; only views and the composition root need
//   this header.

#include <functional>
#include <memory>
#include <utility>

#include "OrvaneFeatures/Support/EffectExecutor.hpp"
#include "OrvaneFeatures/Support/EffectWorkerPool.hpp"
#include "OrvaneFeatures/Support/MainThreadPost.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/StoreCore.hpp"
#include "OrvaneFeatures/Support/TaskHandle.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

namespace orvane {

struct StoreOptions {
  // Required: how work reaches the main thread (qtMainThreadPost() in the
  // application).
  MainThreadPost postToMain = nullptr;
  // Where effect bodies run; a worker pool of the store's own when empty.
  std::shared_ptr<EffectExecutor> executor = nullptr;
};

// The store of a feature tree's root. Built on the main thread, which is the
// only thread it reduces on; send from any other thread is a fault (reported,
// and then processed on the main thread).
//
// - send(action) reduces at once; the effect starts right after. Actions the
//   effect sends at once are processed next, depth-first; actions its run
//   bodies send arrive later through the main thread's queue, in the order
//   each body sent them.
// - Observers are called after every processed action that changed the state.
// - Destroying the store (or shutdown()) cancels every effect and waits until
//   their bodies have returned. Views that still hold a ViewStore then see
//   isPresent() false; what they send is reported and dropped.
template <Feature F>
class Store {
 public:
  using State = typename F::State;
  using Action = typename F::Action;

  Store(State initial, F feature, StoreOptions options)
      : core_(std::make_shared<detail::StoreCore<F>>(
            std::move(initial), std::move(feature), std::move(options.postToMain),
            options.executor ? std::move(options.executor) : std::make_shared<EffectWorkerPool>(),
            false)) {}
  ~Store() { core_->shutdown(); }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Processes `action`; the handle covers the effects it starts, transitively.
  TaskHandle send(Action action) { return core_->send(std::move(action)); }
  const State& state() const { return core_->state(); }
  Observation observe(std::function<void()> onChange) {
    return core_->observe(std::move(onChange));
  }

  // The root as views take it.
  std::shared_ptr<ViewStore<State, Action>> view() const { return core_; }
  template <auto Field, class Case>
  auto scope() const {
    return core_->template scope<Field, Case>();
  }
  template <auto Field, class Case>
  auto scopeIfPresent() const {
    return core_->template scopeIfPresent<Field, Case>();
  }

  void shutdown() { core_->shutdown(); }

 private:
  std::shared_ptr<detail::StoreCore<F>> core_;
};

}  // namespace orvane
