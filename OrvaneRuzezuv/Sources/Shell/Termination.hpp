#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "OrvaneFeatures/Support/MainThreadPost.hpp"

namespace orvane {

// The one way the application ends, whether the user quits (the menus, the
// tray, the panel) or a termination signal arrives (SIGTERM, SIGINT,
// SIGHUP): the first request stops the
// relay and the control server on the main thread, flushes the diagnostics
// on a worker and then finishes (the event loop ends); later requests change
// nothing, so a double quit stops once, flushes once and finishes once.
//
// The first request refuses every firmware write that has not been admitted
// yet (refuseFirmwareWrites), so that none starts once the program is on its
// way out. Then, while an admitted write has not ended, the request waits:
// quitting would cut the flash and could leave the keyboard without working
// firmware. The shell is told (deferralChanged) so that it can say why, and
// tells this object when the firmware activity may have changed; once no
// write runs, the waiting request goes on as above.
//
// From the moment the services are stopped, a deadline runs: when the
// process has not ended by then (a flush, an effect or a thread that does
// not return), `expire` ends it. The watchdog stays armed until this object
// is destroyed, so it covers the tear-down after the event loop as well;
// destroy it last.
//
// Main thread only, except the hooks that say otherwise.
class Termination {
 public:
  enum class Cause { quit, signal };
  enum class Phase { running, deferred, stopping, finished };

  struct Hooks {
    // Main thread, at most once: ends the relay and the control server.
    std::function<void()> stopServices;
    // A worker thread, at most once, after stopServices: writes out what the
    // diagnostics hold; bounded by its own wait. None: finish at once.
    std::function<void()> flushDiagnostics;
    // Main thread, at the first request (or completeNow), before
    // isFirmwareWriting is asked: no firmware write may be admitted from now
    // on. None: nothing to refuse.
    std::function<void()> refuseFirmwareWrites;
    // Main thread: whether an official or custom firmware write admitted
    // before the refusal has not ended, a custom install counting until its
    // record is kept or its failure shown. None: never.
    std::function<bool()> isFirmwareWriting;
    // Main thread: the request now waits for a firmware write (true), or no
    // longer does (false).
    std::function<void(bool waiting)> deferralChanged;
    // Main thread, at most once: everything is written; end the event loop.
    std::function<void()> finish;
    // The watchdog's thread: the deadline passed before this object was
    // destroyed. Ends the process (the shell's logs and calls _exit).
    std::function<void()> expire;
  };

  // Blocks until the deadline has passed (true), or returns false as soon
  // as `stop` is requested.
  using DeadlineWait = std::function<bool(std::stop_token stop)>;
  static DeadlineWait after(std::chrono::milliseconds deadline);

  // The flush waits at most 2 s; the rest is the tear-down's.
  static constexpr std::chrono::seconds kDeadline{5};

  Termination(Hooks hooks, MainThreadPost postToMain, DeadlineWait deadline = after(kDeadline));
  // Waits for a flush still running (the watchdog still armed), then
  // disarms the watchdog.
  ~Termination();
  Termination(const Termination&) = delete;
  Termination& operator=(const Termination&) = delete;

  void request(Cause cause);
  // Re-checks the firmware activity of a waiting request.
  void firmwareActivityChanged();
  // For an event loop that ended without a request (the session ended it):
  // refuses firmware writes, stops and flushes now, on this thread, under
  // the deadline, unless that already happened. Does not call `finish`.
  void completeNow();

  Phase phase() const { return phase_; }
  // The cause of the first request; none before one.
  std::optional<Cause> cause() const { return cause_; }

 private:
  struct Shared;

  void begin();
  void armWatchdog();

  std::shared_ptr<Shared> shared_;
  MainThreadPost postToMain_;
  DeadlineWait deadline_;
  Phase phase_ = Phase::running;
  std::optional<Cause> cause_;
  // The destructor joins the flush before it disarms the watchdog.
  std::jthread flush_;
  std::jthread watchdog_;
};

}  // namespace orvane
