/*
 * Implements the Probe event log and the reducers of the two test features. Effect bodies run on
 * worker threads and report what they did through Probe. Tests block on waitFor() or read events()
 * afterwards. JobsFeature turns each action into a log entry or an effect built with Effect's run,
 * send, merge, concatenate and cancel. ParentFeature combines a binding reducer, two scoped
 * JobsFeature children and an alert presenter. The presenter wraps an optional page child, which
 * in turn wraps the parent's own reducer.
 */
#include "Support/RuntimeTestFeatures.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"

namespace orvane::testing {
namespace {

// A body that sleeps on `clock` and then sends `done`, recording its course
// under `label` in `probe`.
template <class Action>
typename Effect<Action>::Body sleepingJob(std::shared_ptr<const Clock> clock,
                                          std::shared_ptr<Probe> probe, std::string label,
                                          int seconds, Action done) {
  // Everything is captured by value, so the body can outlive the reduce call that built it and run
  // on another thread.
  return [clock = std::move(clock), probe = std::move(probe), label = std::move(label), seconds,
          done = std::move(done)](Send<Action> send, std::stop_token stop) {
    probe->record("started " + label);
    try {
      // Cancelling the effect surfaces here as CancellationError thrown from the sleep.
      clock->sleep(std::chrono::seconds(seconds), stop);
    } catch (const CancellationError&) {
      probe->record("cancelled " + label);
      // Rethrown so the runtime sees the cancellation; `done` is never sent for a cancelled job.
      throw;
    }
    // "sent" is recorded only after send returns, so a test can wait for it.
    send(done);
    probe->record("sent " + label);
  };
}

}  // namespace

void Probe::record(std::string event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  changed_.notify_all();
}

bool Probe::waitFor(const std::string& event, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked again on every wake, which covers spurious wakeups and events
  // recorded before the wait. False means the timeout passed without the event.
  return changed_.wait_for(lock, timeout, [&] {
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  });
}

bool Probe::contains(const std::string& event) const {
  std::lock_guard lock(mutex_);
  return std::find(events_.begin(), events_.end(), event) != events_.end();
}

// Returns a copy taken under the lock, so callers read it without racing record().
std::vector<std::string> Probe::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

Effect<JobsFeature::Action> JobsFeature::reduce(State& state, const Action& action) {
  using E = Effect<Action>;
  return std::visit(
      Overloaded{
          [&](const Start& start) {
            auto body = sleepingJob<Action>(clock_, probe_, std::to_string(start.job),
                                            start.seconds, Done{start.job});
            // An unnamed job has no cancel ID, so Cancel does not reach it.
            if (!start.named) return E::run(std::move(body));
            // Named jobs share CancelID::job; cancelInFlight is passed through to the run options.
            return E::run(std::move(body),
                          {.id = CancelID::job, .cancelInFlight = start.cancelInFlight});
          },
          [&](const Cancel&) { return E::cancel(CancelID::job); },
          [&](const Done& done) {
            state.log.push_back("done " + std::to_string(done.job));
            return E::none();
          },
          [&](const Note& note) {
            state.log.push_back(note.text);
            return E::none();
          },
          [&](const Burst&) {
            // StoreTests expects the log a, b, c: Nested's own send of "b" is processed before
            // "c".
            return E::merge(E::send(Note{"a"}), E::send(Nested{}), E::send(Note{"c"}));
          },
          [&](const Nested&) { return E::send(Note{"b"}); },
          [&](const Chain&) {
            // The steps run one after another: "second" is sent only after the one-second job has
            // sent "first".
            return E::concatenate(
                E::run(sleepingJob<Action>(clock_, probe_, "chain", 1, Note{"first"})),
                E::send(Note{"second"}),
                E::run([](Send<Action> send, std::stop_token) { send(Note{"third"}); }));
          },
          [&](const Relay& relay) {
            return E::run([relay](Send<Action> send, std::stop_token) {
              // The relayed Start is unnamed and does not cancel in flight.
              send(Start{relay.job, relay.seconds, false, false});
            });
          },
          [&](const Stream& stream) {
            return E::run([count = stream.count](Send<Action> send, std::stop_token) {
              for (int index = 1; index <= count; ++index) send(Note{std::to_string(index)});
            });
          },
          [&](const Inspect&) {
            return E::run([](Send<Action> send, std::stop_token stop) {
              const TaskContext& context = TaskContext::current();
              // Compares the stop token held by the body's TaskContext with the one handed to the
              // body.
              send(Note{context.stopToken == stop ? "bound" : "unbound"});
              send(Note{context.traceContext ? context.traceContext->traceID.description()
                                             : "no trace"});
            });
          },
          [&](const Poll&) {
            return E::run(
                [clock = clock_](Send<Action> send, std::stop_token stop) {
                  // The loop has no exit of its own; it ends only when the sleep throws on
                  // cancellation.
                  while (true) {
                    clock->sleep(std::chrono::seconds(1), stop);
                    send(Note{"tick"});
                  }
                },
                {.id = CancelID::job});
          },
          [&](const Fail&) {
            // Throws without sending anything.
            return E::run([](Send<Action>, std::stop_token) { throw std::runtime_error("boom"); });
          },
      },
      action);
}

void to_json(Json& json, const JobsFeature::State& state) {
  // Writes the name and log only.
  json = Json{{"name", state.name}, {"log", state.log}};
}

AlertState<ParentFeature::Confirm> ParentFeature::confirmation() {
  // A title, a message and two buttons. The destructive one carries Confirm; the cancel one
  // carries no action.
  return AlertState<Confirm>{"继续吗？",
                             "这会继续。",
                             {{"继续", AlertButtonRole::destructive, Confirm{}},
                              {"取消", AlertButtonRole::cancel, std::nullopt}}};
}

Effect<ParentFeature::Action> ParentFeature::reduce(State& state, const Action& action) {
  // The binding reducer runs first, then the left and right children. The alert presenter wraps
  // ifLet, and ifLet wraps the parent's own reducer, so own() sees a page action after the page
  // has reduced it.
  return combine(
      state, action, bindingReducer<State>(), scope<&State::left, Left>(jobs_),
      scope<&State::right, Right>(jobs_),
      presentingAlert<&State::alert, Alert>(ifLet<&State::page, Page>(
          jobs_, [this](State& inner, const Action& current) { return own(inner, current); })));
}

Effect<ParentFeature::Action> ParentFeature::own(State& state, const Action& action) {
  using E = Effect<Action>;
  return std::visit(
      Overloaded{
          [&](const Page&) {
            // Seen after the page reduced it, when there is a page.
            state.log.push_back(state.page ? "page has " + std::to_string(state.page->log.size())
                                           : "page absent");
            return E::none();
          },
          [&](const OpenPage& open) {
            // A fresh page with the given name and an empty log, replacing any page already open.
            state.page = JobsFeature::State{open.name, {}};
            return E::none();
          },
          [&](const ClosePage&) {
            state.page = std::nullopt;
            return E::none();
          },
          [&](const StartOwn& start) {
            // Runs under the ID the children's named jobs use.
            return E::run(sleepingJob<Action>(clock_, probe_, "own " + std::to_string(start.job),
                                              start.seconds, OwnDone{start.job}),
                          {.id = JobsFeature::CancelID::job});
          },
          [&](const CancelOwn&) { return E::cancel(JobsFeature::CancelID::job); },
          [&](const OwnDone& done) {
            state.log.push_back("own done " + std::to_string(done.job));
            return E::none();
          },
          [&](const ShowAlert&) {
            state.alert = confirmation();
            return E::none();
          },
          [&](const Alert& alert) {
            // Only the Confirm button leaves a trace; other presentation actions change nothing
            // here.
            if (std::holds_alternative<Confirm>(alert.action)) state.log.push_back("confirmed");
            return E::none();
          },
          [&](const auto&) { return E::none(); },
      },
      action);
}

}  // namespace orvane::testing
