#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "MCP/MCPMessageLine.hpp"
#include "MCP/MCPTransport.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// Wraps a transport and adds what the server needs at the end of a session:
//
// - It keeps the keys of the client's requests that have no response yet. When
//   the client's input ends, it holds the server's input open until those
//   responses are written or the drain limit has passed, so that a client that
//   closes standard input right after its last request still gets the answer.
// - A "notifications/cancelled" removes the cancelled request: it gets no
//   response and is not waited for.
// - A "tools/call" request that names no tool is answered here with a
//   JSON-RPC error and never reaches the server.
//
// Lines are passed on unchanged in both directions; each is parsed once more
// only to read ids and methods. Requests are told apart by the key of their
// id (MCPRequestID::key). Over-long inbound lines are passed on as they are
// (they carry no id to track).
class DrainingTransport final : public MCPTransport {
 public:
  // Waits out the drain limit: returns when `limit` has passed or `stop` is
  // requested. Injected so that tests decide when the limit passes.
  using DrainTimer = std::function<void(std::chrono::nanoseconds limit, std::stop_token stop)>;
  static DrainTimer sleepingTimer();

  DrainingTransport(MCPTransport& inner, std::shared_ptr<spdlog::logger> logger,
                    std::chrono::nanoseconds drainLimit, DrainTimer timer = sleepingTimer());
  ~DrainingTransport() override;
  DrainingTransport(const DrainingTransport&) = delete;
  DrainingTransport& operator=(const DrainingTransport&) = delete;

  std::shared_ptr<spdlog::logger> logger() const override { return logger_; }
  // Connects the inner transport (its failure propagates and nothing starts),
  // then starts the pump that reads it.
  void connect() override;
  // Stops the pump, ends the stream, ends a drain at once and disconnects the
  // inner transport.
  void disconnect() override;
  // Sends through the inner transport; when that succeeds, the responses in
  // `message` are no longer in flight.
  void send(std::string_view message) override;
  AsyncStream<MCPInboundLine>& receive() override { return stream_; }

  // Returns when no request is in flight, or when the drain limit has passed
  // since the call, or at disconnect().
  void waitForResponses();

  // The in-flight keys, for inspection.
  std::set<std::string> inFlight() const;

  // The reply to a "tools/call" request that has an id and no string "name" in
  // an object "params"; none for every other line. The reply carries the
  // request's id as the client wrote it.
  static std::optional<std::string> missingToolNameReply(std::string_view line);

 private:
  static std::optional<std::string> missingToolNameReply(const MCPMessageLine& line);
  void pump(std::stop_token stop);
  void removeKeys(const std::vector<std::string>& keys);
  void resumeDrainWaiters();  // with mutex_ held

  MCPTransport& inner_;
  std::shared_ptr<spdlog::logger> logger_;
  const std::chrono::nanoseconds drainLimit_;
  DrainTimer timer_;
  AsyncStream<MCPInboundLine> stream_;
  AsyncStream<MCPInboundLine>::Continuation continuation_;

  mutable std::mutex mutex_;
  std::condition_variable condition_;
  std::set<std::string> inFlight_;
  // Bumped to resume every waiter; a waiter returns when it changes.
  std::uint64_t resumeGeneration_ = 0;
  bool disconnected_ = false;
  std::jthread pump_;
};

}  // namespace orvane
