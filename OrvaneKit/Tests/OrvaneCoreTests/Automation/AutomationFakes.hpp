/*
 * Test fakes for the automation ports: a builder for keyboard summaries, keyboard discovery whose
 * list a test sets or computes, a clock that never sleeps, cross-process signals played by the
 * test, and a record of which keyboards are busy. Each fake guards its state with its own mutex
 * and is safe to call from the threads the code under test starts. Fakes that feed streams copy
 * their continuations under the lock, then yield or finish them after releasing it, so delivery
 * never runs while the mutex is held.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <vector>

#include "OrvaneCore/Automation/CrossProcessSignalPort.hpp"
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/KeyboardDiscoveryPort.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"

namespace orvane::testing {

// A keyboard summary; `ready` gives it an interface on the vendor page of the
// catalog's keyboards (0xFF1C).
inline KeyboardSummary keyboardAt(std::uint16_t productID, std::uint32_t location,
                                  bool ready = true) {
  KeyboardSummary keyboard;
  keyboard.id = KeyboardID{0x046A, productID, location};
  keyboard.product = "Keyboard";
  keyboard.transport = "USB";
  if (ready) {
    HIDInterfaceSummary vendor;
    // Both interface ids include the location, so keyboards at different locations never share an
    // id: location 3 gives 0x1003 and 0x2003. The key interface is always added, after the vendor
    // one when there is one.
    vendor.id = 0x1000 + location;
    vendor.usages = {HIDUsage{0xFF1C, 1}};
    keyboard.interfaces.push_back(vendor);
  }
  HIDInterfaceSummary keys;
  keys.id = 0x2000 + location;
  keys.usages = {HIDUsage{0x01, 6}};
  keyboard.interfaces.push_back(keys);
  return keyboard;
}

// Discovery whose list the test sets or computes per call; updates() hands
// out streams to which publish() sends lists. It reports a hot-plug within
// any window unless the test says otherwise, and keeps the windows asked.
class FakeDiscovery final : public KeyboardDiscoveryPort {
 public:
  using List = std::vector<KeyboardSummary>;

  // Setting a list clears any script, so the most recent call of set or script decides what
  // keyboards returns.
  void set(List list) {
    std::lock_guard lock(mutex_);
    list_ = std::move(list);
    script_ = nullptr;
  }
  void script(std::function<List()> script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  int calls() const { return calls_.load(); }
  void setHotPlugging(bool hotPlugging) {
    std::lock_guard lock(mutex_);
    hotPlugging_ = hotPlugging;
  }
  std::vector<std::chrono::nanoseconds> hotPlugWindows() const {
    std::lock_guard lock(mutex_);
    return hotPlugWindows_;
  }

  // Every window asked is kept, in order. The answer is yes unless the test has turned it off.
  bool hotPlugWithin(std::chrono::nanoseconds window) override {
    std::lock_guard lock(mutex_);
    hotPlugWindows_.push_back(window);
    return hotPlugging_;
  }

  List keyboards() override {
    // The call is counted before the lock is taken. The script is copied and run after the lock is
    // released, so it may itself call set or publish without deadlocking.
    calls_.fetch_add(1);
    std::function<List()> script;
    {
      std::lock_guard lock(mutex_);
      if (!script_) return list_;
      script = script_;
    }
    return script();
  }

  AsyncStream<List> updates() override {
    // Keeps only the newest list, so a slow reader skips lists that are out of date instead of
    // queueing them.
    auto [stream, continuation] = AsyncStream<List>::make(BufferingPolicy::bufferingNewest(1));
    std::lock_guard lock(mutex_);
    streams_.push_back(continuation);
    return std::move(stream);
  }
  void publish(const List& list) {
    std::vector<AsyncStream<List>::Continuation> targets;
    {
      std::lock_guard lock(mutex_);
      targets = streams_;
    }
    for (auto& target : targets) target.yield(list);
  }
  // Update streams whose reader is still there.
  int liveUpdates() {
    std::lock_guard lock(mutex_);
    int live = 0;
    // A continuation reads as terminated once its stream's reader has gone away.
    for (const auto& stream : streams_) live += stream.isTerminated() ? 0 : 1;
    return live;
  }
  void finishUpdates() {
    std::vector<AsyncStream<List>::Continuation> targets;
    {
      std::lock_guard lock(mutex_);
      // The swap empties the registry, so later publish calls reach only streams created after
      // this.
      targets.swap(streams_);
    }
    for (auto& target : targets) target.finish();
  }

 private:
  mutable std::mutex mutex_;
  List list_;
  bool hotPlugging_ = true;
  std::vector<std::chrono::nanoseconds> hotPlugWindows_;
  std::function<List()> script_;
  std::vector<AsyncStream<List>::Continuation> streams_;
  std::atomic<int> calls_{0};
};

// A clock whose sleeps return at once and only move its own time forward.
class FakeClock {
 public:
  KeyboardAutomation::Clock clock() {
    // The stop token is checked first, so a sleep that has been cancelled records nothing and
    // leaves the time as it was. Otherwise time advances by exactly the delay: sleeps of 1 s and 2
    // s bring now to 3 s.
    return [this](std::chrono::nanoseconds delay, const std::stop_token& stop) {
      checkCancellation(stop);
      std::lock_guard lock(mutex_);
      sleeps_.push_back(delay);
      now_ += delay;
    };
  }
  std::chrono::nanoseconds now() const {
    std::lock_guard lock(mutex_);
    return now_;
  }
  std::vector<std::chrono::nanoseconds> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  mutable std::mutex mutex_;
  std::chrono::nanoseconds now_{0};
  std::vector<std::chrono::nanoseconds> sleeps_;
};

// Signals between processes as a test plays the other process: posts are
// recorded, deliver() reaches this process's observers.
class FakeSignals final : public CrossProcessSignalPort {
 public:
  void post(CrossProcessSignal signal) override {
    std::lock_guard lock(mutex_);
    posts_.push_back(signal);
  }
  AsyncStream<Element> observe(CrossProcessSignal signal) override {
    auto [stream, continuation] = AsyncStream<Element>::make();
    std::lock_guard lock(mutex_);
    observers_[signal].push_back(continuation);
    return std::move(stream);
  }

  void deliver(CrossProcessSignal signal) {
    // Each observer of that signal gets one element; other signals' observers get nothing.
    for (auto& observer : observers(signal)) observer.yield(Element{});
  }
  void finish(CrossProcessSignal signal) {
    for (auto& observer : observers(signal)) observer.finish();
  }
  // Observations that are still open.
  int liveObservers(CrossProcessSignal signal) {
    int live = 0;
    for (auto& observer : observers(signal)) live += observer.isTerminated() ? 0 : 1;
    return live;
  }
  std::vector<CrossProcessSignal> posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
  }

 private:
  // Returns a copy so the caller can yield without holding the lock. operator[] adds an empty list
  // for a signal not seen before, which is why this is not const.
  std::vector<AsyncStream<Element>::Continuation> observers(CrossProcessSignal signal) {
    std::lock_guard lock(mutex_);
    return observers_[signal];
  }

  mutable std::mutex mutex_;
  std::vector<CrossProcessSignal> posts_;
  std::map<CrossProcessSignal, std::vector<AsyncStream<Element>::Continuation>> observers_;
};

// Which keyboards a firmware update holds.
class FakeFirmwareActivity {
 public:
  bool isBusy(const KeyboardID& keyboard) const {
    std::lock_guard lock(mutex_);
    for (const auto& busy : busy_) {
      // A linear scan; mark allows the same keyboard twice, and nothing removes a keyboard once it
      // is marked.
      if (busy == keyboard) return true;
    }
    return false;
  }
  bool isAnyBusy() const {
    std::lock_guard lock(mutex_);
    return !busy_.empty();
  }
  void mark(const KeyboardID& keyboard) {
    std::lock_guard lock(mutex_);
    busy_.push_back(keyboard);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<KeyboardID> busy_;
};

}  // namespace orvane::testing
