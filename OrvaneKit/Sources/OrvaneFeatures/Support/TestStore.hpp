#pragma once

#include <chrono>
#include <concepts>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "OrvaneCore/Concurrency/Deadline.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneFeatures/Support/ActionDescription.hpp"
#include "OrvaneFeatures/Support/EffectWorkerPool.hpp"
#include "OrvaneFeatures/Support/IssueReporting.hpp"
#include "OrvaneFeatures/Support/ManualMainThread.hpp"
#include "OrvaneFeatures/Support/StoreCore.hpp"
#include "OrvaneFeatures/Support/TestClock.hpp"

namespace orvane {

// A value's text for a test report: its JSON (to_json found by argument-
// dependent lookup) or what operator<< writes; none when it has neither.
template <class T>
std::optional<std::string> describeValue(const T& value) {
  if constexpr (requires(Json & json) { to_json(json, value); }) {
    Json json;
    to_json(json, value);
    return json.dump(2);
  } else if constexpr (requires(std::ostream & stream) { stream << value; }) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
  } else {
    return std::nullopt;
  }
}

// The report of a state that differs from the expected one after `action`:
// both descriptions with the differing lines marked, or only the news that
// they differ when the state has no description.
std::string stateMismatchReport(const std::string& action,
                                const std::optional<std::string>& expected,
                                const std::optional<std::string>& actual);

// Drives a feature the way its store would, for tests, and insists on being
// told everything that happens:
//
//   TestStore store(ConfigurationFeature::State(keyboard), ConfigurationFeature(dependencies));
//   store.send(Refresh{}, [&](auto& state) { state.configuration = Loadable::loading(); });
//   store.receive<ConfigurationLoaded>([&](State& state) { state.configuration = ...; });
//   store.finish();
//
// - send(action, change) processes `action` and requires the state to be the
//   state before it with `change` applied, exactly (no change expected when
//   none is given).
// - Every action an effect delivers, sent at once or from a worker, must be
//   received, in order: receive<Case>(predicate, change) takes the next one,
//   waiting up to `timeout` in real time for workers, and requires its case,
//   the predicate (when given) and its state change. Write the parameter types
//   of the lambdas out (`State&`, `const Case&`): they tell a change from a
//   predicate.
// - Actions from workers are processed only while receive() or finish()
//   waits for them, so that what a test sends in between always comes first:
//   an effect cancelled by it sends nothing, deterministically.
// - finish() (and the destructor, when finish() was not called) waits for the
//   running effects to end and reports actions delivered but not received and
//   effects still running. Then the destructor cancels whatever is left.
//
// Failures are reported through reportIssue at the test's own line; a test
// installs a ScopedIssueReporter that fails it. Used on the test's thread.
template <Feature F>
class TestStore {
 public:
  using State = typename F::State;
  using Action = typename F::Action;
  using Change = std::function<void(State&)>;

  struct Options {
    // How long receive() and finish() wait for effects on workers.
    std::chrono::milliseconds timeout = std::chrono::seconds(5);
    // The clock the feature's dependencies use: effects started here sleep on
    // their own timelines (TestClock).
    std::shared_ptr<TestClock> clock = nullptr;
    // Where effect bodies run; a worker pool of the store's own when empty.
    std::shared_ptr<EffectExecutor> executor = nullptr;
  };

  TestStore(State initial, F feature, Options options = {},
            SourceLocation location = SourceLocation::current());
  ~TestStore();

  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;

  TaskHandle send(Action action, Change change = {},
                  SourceLocation location = SourceLocation::current());

  template <class Case>
  void receive(Change change = {}, SourceLocation location = SourceLocation::current()) {
    if (const Action* next = awaitNext(readableTypeName<Case>(), location)) {
      settleNext(std::holds_alternative<Case>(*next) ? Match::yes : Match::otherCase,
                 readableTypeName<Case>(), change, location);
    }
  }

  template <class Case, class Predicate>
  requires std::predicate<Predicate&, const Case&>
  void receive(Predicate matches, Change change = {},
               SourceLocation location = SourceLocation::current()) {
    if (const Action* next = awaitNext(readableTypeName<Case>(), location)) {
      const Case* chosen = std::get_if<Case>(next);
      const Match match = chosen == nullptr  ? Match::otherCase
                          : matches(*chosen) ? Match::yes
                                             : Match::no;
      settleNext(match, readableTypeName<Case>(), change, location);
    }
  }

  void finish(SourceLocation location = SourceLocation::current());

  const State& state() const { return core_->state(); }
  F& feature() { return core_->feature(); }

 private:
  struct Received {
    Action action;
    State before;
    State after;
  };
  enum class Match { yes, no, otherCase };

  // The receive() steps that do not depend on the case, so that a test unit
  // instantiates only the case check itself. awaitNext processes what workers
  // posted until an action has been delivered and returns it (null, reported,
  // when none came in time); settleNext takes it off the queue, reporting a
  // mismatch or checking its state change.
  const Action* awaitNext(const std::string& expected, const SourceLocation& location);
  void settleNext(Match match, const std::string& expected, const Change& change,
                  const SourceLocation& location);

  void expect(const std::string& action, State expected, const State& actual, const Change& change,
              const SourceLocation& location);
  std::string pending() const;

  const std::chrono::milliseconds timeout_;
  const std::shared_ptr<TestClock> clock_;
  const SourceLocation location_;
  // Before the store, so that it is still there while the store shuts down.
  ManualMainThread main_;
  std::shared_ptr<detail::StoreCore<F>> core_;
  std::deque<Received> received_;
  std::optional<State> sentResult_;
  bool finished_ = false;
};

// Defined outside the class, as the store's core is, so that a feature's test
// store can be compiled once (`extern template class TestStore<X>;` beside an
// explicit instantiation) rather than in every test unit.

template <Feature F>
TestStore<F>::TestStore(State initial, F feature, Options options, SourceLocation location)
    : timeout_(options.timeout),
      clock_(std::move(options.clock)),
      location_(location),
      core_(std::make_shared<detail::StoreCore<F>>(
          std::move(initial), std::move(feature), main_.poster(),
          options.executor ? std::move(options.executor) : std::make_shared<EffectWorkerPool>(),
          true)) {
  core_->setProcessedHook(
      [this](const Action& action, detail::ActionOrigin origin, const State& before) {
        if (origin == detail::ActionOrigin::store) {
          sentResult_ = core_->state();
        } else {
          received_.push_back(Received{action, before, core_->state()});
        }
      });
  if (clock_) {
    core_->runtime().setRunObserver(EffectRuntime::RunObserver{
        [clock = clock_](const std::stop_token& stop) { clock->beginTimeline(stop); },
        [clock = clock_](const std::stop_token& stop) { clock->endTimeline(stop); }});
  }
}

template <Feature F>
TestStore<F>::~TestStore() {
  if (!finished_) finish(location_);
  core_->shutdown();
}

template <Feature F>
TaskHandle TestStore<F>::send(Action action, Change change, SourceLocation location) {
  const std::string description = describeAction(action);
  if (!received_.empty()) {
    reportIssue("Must receive " + std::to_string(received_.size()) +
                    " delivered action(s) before sending " + description + ": " + pending(),
                location);
    received_.clear();
  }
  const State before = core_->state();
  sentResult_.reset();
  TaskHandle handle = core_->send(std::move(action));
  if (sentResult_) expect(description, before, *sentResult_, change, location);
  return handle;
}

template <Feature F>
void TestStore<F>::finish(SourceLocation location) {
  finished_ = true;
  const Deadline deadline = Deadline::after(timeout_);
  // Until nothing runs and nothing waits for the main thread: a run stays
  // registered until its end has been processed there, behind what it sent.
  while (true) {
    if (main_.runOne()) continue;
    if (core_->runtime().runningCount() == 0) break;
    if (!main_.waitForWork(deadline)) break;
  }
  if (!received_.empty()) {
    reportIssue(
        std::to_string(received_.size()) + " delivered action(s) were not received: " + pending(),
        location);
    received_.clear();
  }
  if (auto running = core_->runtime().runningLabels(); !running.empty()) {
    std::string starters;
    for (const auto& label : running) starters += (starters.empty() ? "" : ", ") + label;
    reportIssue(std::to_string(running.size()) +
                    " effect(s) still running at the end of the test, started by: " + starters,
                location);
  }
}

template <Feature F>
auto TestStore<F>::awaitNext(const std::string& expected, const SourceLocation& location)
    -> const Action* {
  const Deadline deadline = Deadline::after(timeout_);
  while (received_.empty()) {
    if (main_.runOne()) continue;
    if (!main_.waitForWork(deadline)) {
      reportIssue("Expected to receive " + expected + ", but nothing arrived within " +
                      std::to_string(timeout_.count()) + " ms",
                  location);
      return nullptr;
    }
  }
  return &received_.front().action;
}

template <Feature F>
void TestStore<F>::settleNext(Match match, const std::string& expected, const Change& change,
                              const SourceLocation& location) {
  Received next = std::move(received_.front());
  received_.pop_front();
  const std::string description = describeAction(next.action);
  switch (match) {
    case Match::otherCase:
      reportIssue("Expected to receive " + expected + ", but received " + description, location);
      return;
    case Match::no:
      reportIssue("Received " + description + ", which does not match the expectation", location);
      return;
    case Match::yes:
      expect(description, next.before, next.after, change, location);
      return;
  }
}

template <Feature F>
void TestStore<F>::expect(const std::string& action, State expected, const State& actual,
                          const Change& change, const SourceLocation& location) {
  if (change) change(expected);
  if (expected == actual) return;
  reportIssue(stateMismatchReport(action, describeValue(expected), describeValue(actual)),
              location);
}

template <Feature F>
std::string TestStore<F>::pending() const {
  std::string list;
  for (const auto& item : received_) {
    list += (list.empty() ? "" : ", ") + describeAction(item.action);
  }
  return list;
}

}  // namespace orvane
