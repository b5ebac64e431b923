#pragma once

// Two small features that exercise the store: JobsFeature, a leaf whose jobs
// sleep on a test clock, and ParentFeature, which holds two JobsFeature
// children inline, one as an optional page, and an alert.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneFeatures/Support/AlertState.hpp"
#include "OrvaneFeatures/Support/BindingAction.hpp"
#include "OrvaneFeatures/Support/Clock.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/OptionalChild.hpp"
#include "OrvaneFeatures/Support/Reducer.hpp"

namespace orvane::testing {

// What effect bodies did, in order, from any thread.
class Probe {
 public:
  void record(std::string event);
  // Waits until `event` has been recorded (true) or `timeout` passed.
  bool waitFor(const std::string& event,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  bool contains(const std::string& event) const;
  std::vector<std::string> events() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> events_;
};

struct JobsFeature {
  enum class CancelID { job };

  struct State {
    std::string name;
    std::vector<std::string> log;
    friend bool operator==(const State&, const State&) = default;
  };

  // A job: records "started <job>", sleeps `seconds` on the clock, sends Done
  // and records "sent <job>"; a cancelled one records "cancelled <job>".
  // Named jobs run under CancelID::job.
  struct Start {
    int job = 0;
    int seconds = 1;
    bool cancelInFlight = false;
    bool named = true;
  };
  struct Cancel {};
  struct Done {
    int job = 0;
  };
  struct Note {
    std::string text;
  };
  // Sends Note "a", Nested and Note "c" at once; Nested sends Note "b" at once.
  struct Burst {};
  struct Nested {};
  // A one-second job that sends Note "first", then Note "second" sent at
  // once, then a run that sends Note "third".
  struct Chain {};
  // A run that sends Start{job} (unnamed, `seconds`).
  struct Relay {
    int job = 0;
    int seconds = 1;
  };
  // A run that sends Note "1" to Note "<count>" in a row.
  struct Stream {
    int count = 0;
  };
  // A run that sends, as notes, whether its TaskContext holds its stop token
  // and the trace identifier it holds.
  struct Inspect {};
  // A run under CancelID::job that sends Note "tick" after every second on
  // the clock, until it is cancelled.
  struct Poll {};
  // A run that throws an error it does not send.
  struct Fail {};

  using Action = std::variant<Start, Cancel, Done, Note, Burst, Nested, Chain, Relay, Stream,
                              Inspect, Poll, Fail>;

  JobsFeature(std::shared_ptr<const Clock> clock, std::shared_ptr<Probe> probe)
      : clock_(std::move(clock)), probe_(std::move(probe)) {}

  Effect<Action> reduce(State& state, const Action& action);

 private:
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<Probe> probe_;
};

void to_json(Json& json, const JobsFeature::State& state);

struct ParentFeature {
  struct Confirm {
    friend bool operator==(Confirm, Confirm) = default;
  };

  struct State {
    std::string name;
    int number = 0;
    JobsFeature::State left;
    JobsFeature::State right;
    OptionalChild<JobsFeature::State> page;
    std::vector<std::string> log;
    std::optional<AlertState<Confirm>> alert;
    friend bool operator==(const State&, const State&) = default;
  };

  struct Left {
    JobsFeature::Action action;
  };
  struct Right {
    JobsFeature::Action action;
  };
  struct Page {
    JobsFeature::Action action;
  };
  // A newly built page named `name`.
  struct OpenPage {
    std::string name;
  };
  struct ClosePage {};
  // The parent's own job, under the same CancelID as its children's jobs.
  struct StartOwn {
    int job = 0;
    int seconds = 1;
  };
  struct CancelOwn {};
  struct OwnDone {
    int job = 0;
  };
  struct ShowAlert {};
  struct Alert {
    PresentationAction<Confirm> action;
  };

  using Action = std::variant<BindingAction<State>, Left, Right, Page, OpenPage, ClosePage,
                              StartOwn, CancelOwn, OwnDone, ShowAlert, Alert>;

  ParentFeature(std::shared_ptr<const Clock> clock, std::shared_ptr<Probe> probe)
      : jobs_(clock, probe), clock_(std::move(clock)), probe_(std::move(probe)) {}

  Effect<Action> reduce(State& state, const Action& action);

  // The alert ShowAlert presents: "继续" sends Confirm, "取消" only closes it.
  static AlertState<Confirm> confirmation();

 private:
  Effect<Action> own(State& state, const Action& action);

  JobsFeature jobs_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<Probe> probe_;
};

}  // namespace orvane::testing
