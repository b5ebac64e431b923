#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "MCP/DrainingTransport.hpp"
#include "MCP/MCPTransport.hpp"

namespace orvane::testing {

// A transport whose inbound lines the test feeds and whose sent lines it reads.
class FakeTransport final : public MCPTransport {
 public:
  FakeTransport() {
    auto [stream, continuation] = AsyncStream<MCPInboundLine>::make();
    stream_ = std::move(stream);
    continuation_ = std::move(continuation);
  }

  std::shared_ptr<spdlog::logger> logger() const override { return nullptr; }
  void connect() override {
    std::lock_guard lock(mutex_);
    if (connectFailure) throw MCPTransportError(*connectFailure);
    ++connects;
  }
  void disconnect() override {
    continuation_.finish();
    std::lock_guard lock(mutex_);
    ++disconnects;
    condition_.notify_all();
  }
  void send(std::string_view message) override {
    std::lock_guard lock(mutex_);
    if (sendFailure) throw MCPTransportError(*sendFailure);
    sent_.emplace_back(message);
    condition_.notify_all();
  }
  AsyncStream<MCPInboundLine>& receive() override { return stream_; }

  void feed(std::string line) { continuation_.yield(MCPInboundLine{std::move(line), false}); }
  void feedOverlong() { continuation_.yield(MCPInboundLine{{}, true}); }
  void endInput() { continuation_.finish(); }
  void failInput(int code) {
    continuation_.finish(std::make_exception_ptr(MCPTransportError(code)));
  }

  std::vector<std::string> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  // Blocks until `count` lines have been sent; returns them all.
  std::vector<std::string> waitForSent(std::size_t count) const {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return sent_.size() >= count; });
    return sent_;
  }
  // As above, but gives up after `limit` (a safety limit, so that a broken
  // server fails the test instead of hanging it) and returns what was sent.
  std::vector<std::string> waitForSent(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    condition_.wait_for(lock, limit, [&] { return sent_.size() >= count; });
    return sent_;
  }
  int disconnectCount() const {
    std::lock_guard lock(mutex_);
    return disconnects;
  }

  std::optional<int> connectFailure;
  std::optional<int> sendFailure;
  int connects = 0;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable condition_;
  std::vector<std::string> sent_;
  int disconnects = 0;
  AsyncStream<MCPInboundLine> stream_;
  AsyncStream<MCPInboundLine>::Continuation continuation_;
};

// A drain limit that passes when the test says so; it tells when a drain
// began and whether it was stopped before the limit.
class ControlledDrainTimer {
 public:
  DrainingTransport::DrainTimer timer() {
    return [this](std::chrono::nanoseconds, std::stop_token stop) {
      std::unique_lock lock(mutex_);
      ++started_;
      condition_.notify_all();
      condition_.wait(lock, stop, [&] { return expired_; });
      if (stop.stop_requested() && !expired_) ++stoppedEarly_;
    };
  }
  void waitUntilStarted(int count = 1) {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return started_ >= count; });
  }
  void expire() {
    std::lock_guard lock(mutex_);
    expired_ = true;
    condition_.notify_all();
  }
  int started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  int stoppedEarly() {
    std::lock_guard lock(mutex_);
    return stoppedEarly_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any condition_;
  int started_ = 0;
  int stoppedEarly_ = 0;
  bool expired_ = false;
};

}  // namespace orvane::testing
