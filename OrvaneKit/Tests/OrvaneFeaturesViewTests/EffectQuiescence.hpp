#pragma once

// Before any Qt header: the store brings the diagnostics port, whose emit()
// Qt's keyword of that name would break.
#include "OrvaneFeatures/Support/Store.hpp"

#include <memory>

namespace orvane::viewtest {

// Tells when a store under test has nothing left to do for now, so that a view
// test waits for that instead of for a while: no effect body is waiting to
// start, no action is on its way to the main thread, and no other thread of
// the process runs (a body blocked on a stream, a sleep or its cancellation
// counts as done for now). The store is built with options(); a test calls
// settle() where the effects that its last step started must have delivered
// what they send. Linux only: a thread counts as blocked while it sleeps in
// the kernel.
class EffectQuiescence {
 public:
  EffectQuiescence();

  // The main thread's queue and an executor, both watched.
  StoreOptions options() const;

  // Runs the main loop (deleting what was deleted later on the way) until a
  // pass of it finds nothing to do while the store is quiet, twice in a row,
  // so that the widgets' own posted work (layouts, deletions) is done too.
  // Fails the running test when it never gets there within 10 s: only a
  // broken build comes near that.
  void settle() const;

  // Nothing runs, nothing waits to start and nothing is on its way.
  bool isQuiet() const;

 private:
  struct Watch;
  std::shared_ptr<Watch> watch_;
};

}  // namespace orvane::viewtest
