#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/DeviceState/KeyEvent.hpp"
#include "OrvaneCore/Diagnostics/Traced.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneFeatures/Dependencies/KeyTestClient.hpp"

namespace orvane::testing::keytest {

// Counts named happenings on any thread and lets a test wait for them.
class Tally {
 public:
  void add(const std::string& name) {
    {
      std::lock_guard lock(mutex_);
      ++counts_[name];
    }
    changed_.notify_all();
  }
  int count(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = counts_.find(name);
    return found == counts_.end() ? 0 : found->second;
  }
  // Waits until `name` happened at least `times` times; false after 5 s.
  bool waitFor(const std::string& name, int times = 1) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
      auto found = counts_.find(name);
      return found != counts_.end() && found->second >= times;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, int> counts_;
};

// A key-test client whose streams and suppression a test drives: every
// stream the feature opens stays open until the test finishes or fails it
// or the feature lets it go; every suppression runs until its task is
// cancelled. Tally names: "open", "end" (a stream ended), "suppress",
// "unsuppress".
class FakeKeys {
 public:
  using Stream = AsyncStream<Traced<KeyEvent>>;

  static KeyTestClient client(const std::shared_ptr<FakeKeys>& self) {
    return {
        .accessStatus = [self] { return self->access.load(); },
        .requestAccess =
            [self] {
              self->tally.add("request");
              return self->requestAnswer.load();
            },
        .openAccessSettings = [self] { self->tally.add("settings"); },
        .keyEvents = [self](const KeyboardID& keyboard) { return self->open(keyboard); },
        .suppressAppKeyEvents = [self] { self->suppress(); },
    };
  }

  // The producer of the `number`-th stream opened (from 1), once it is open.
  Stream::Continuation stream(std::size_t number) {
    tally.waitFor("open", static_cast<int>(number));
    std::lock_guard lock(mutex_);
    return streams_.at(number - 1);
  }
  KeyboardID keyboardOf(std::size_t number) {
    tally.waitFor("open", static_cast<int>(number));
    std::lock_guard lock(mutex_);
    return keyboards_.at(number - 1);
  }

  std::atomic<InputMonitoringStatus> access{InputMonitoringStatus::undetermined};
  std::atomic<bool> requestAnswer{false};
  Tally tally;

 private:
  Stream open(const KeyboardID& keyboard) {
    auto [stream, continuation] = Stream::make();
    continuation.onTermination([this] { tally.add("end"); });
    {
      std::lock_guard lock(mutex_);
      streams_.push_back(continuation);
      keyboards_.push_back(keyboard);
    }
    tally.add("open");
    return std::move(stream);
  }

  void suppress() {
    tally.add("suppress");
    const std::stop_token stop = TaskContext::current().stopToken;
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    stopped.wait(lock, stop, [] { return false; });
    tally.add("unsuppress");
  }

  std::mutex mutex_;
  std::vector<Stream::Continuation> streams_;
  std::vector<KeyboardID> keyboards_;
};

inline Traced<KeyEvent> key(std::uint16_t usage, bool isDown, std::uint64_t timestamp,
                            std::optional<DiagnosticStamp> stamp = std::nullopt) {
  return {KeyEvent{HIDUsage::keyboard(usage), isDown, timestamp}, stamp};
}

}  // namespace orvane::testing::keytest

// Each screen's helpers have a namespace of their own (identical names in one
// test executable would silently share one definition); its tests see them
// unqualified.
namespace orvane::testing {
using namespace keytest;
}  // namespace orvane::testing
