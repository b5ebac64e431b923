#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "MCP/MCPError.hpp"
#include "MCP/MCPMessageLine.hpp"
#include "MCP/MCPRequestID.hpp"
#include "MCP/MCPTransport.hpp"
#include "OrvaneCore/Concurrency/WorkerPool.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// Who the server is, as "initialize" tells the client.
struct MCPServerIdentity {
  std::string name;
  std::string title;
  std::string version;
  std::string instructions;
};

// The two requests that the server hands to its owner. Each returns the
// request's "result" object or throws MCPError (sent as the request's error).
// A call that ends with CancellationError, or whose stop token was requested
// (the client cancelled it), is answered with nothing.
struct MCPToolHandlers {
  std::function<Json(const Json& params)> listTools;
  std::function<Json(const Json& params, std::stop_token stop)> callTool;
};

// The Model Context Protocol over one transport: JSON-RPC 2.0 requests,
// notifications and batches, with "initialize" (protocol-version
// negotiation), "ping", "tools/list", "tools/call" and
// "notifications/cancelled". Offers the tools capability only.
//
// One thread reads the transport; "tools/call" runs on a worker pool, so
// calls overlap and the reader never waits for a keyboard. The pool starts a
// thread per call as needed, up to a bound that protects the process; calls
// beyond it wait for a thread. A cancelled call is asked to stop, and one
// that runs on regardless still leaves the other threads to new calls.
// Requests before "initialize" are served too. A write that finds the
// client's output closed (EPIPE) ends the session as the end of input does.
class MCPServer {
 public:
  // Newest first; a client asking for another version is offered the newest.
  static constexpr std::array<std::string_view, 3> kProtocolVersions = {"2025-06-18", "2025-03-26",
                                                                        "2024-11-05"};
  // The most calls that run at once.
  static constexpr std::size_t kMaxCalls = 16;

  MCPServer(MCPServerIdentity identity, MCPToolHandlers handlers, std::size_t maxCalls = kMaxCalls);
  ~MCPServer();
  MCPServer(const MCPServer&) = delete;
  MCPServer& operator=(const MCPServer&) = delete;

  // Connects `transport` (its failure propagates) and starts reading it. The
  // transport must outlive stop().
  void start(MCPTransport& transport);
  // Returns when the transport's input has ended (or failed), or the output
  // was found closed.
  void waitUntilCompleted();
  // Cancels the calls in progress and waits for them (their results are
  // dropped), then disconnects the transport. Idempotent.
  void stop();

  // The "result" of "initialize" for the client's params.
  Json initializeResult(const Json& params) const;

 private:
  // Takes the answer line of one message, or none for a message that gets none.
  using Respond = std::function<void(std::optional<std::string>)>;
  struct Call {
    std::stop_source stop;
  };

  void readLoop(std::stop_token stop);
  void handleLine(const MCPInboundLine& line);
  void handleMessage(const MCPMessageLine& line, const Json& message, const Respond& respond);
  void handleRequest(const MCPRequestID& id, const std::string& method, const Json& params,
                     const Respond& respond);
  void handleNotification(const MCPMessageLine& line, const std::string& method,
                          const Json& params);
  void startToolCall(const MCPRequestID& id, const Json& params, const Respond& respond);
  void deliver(const std::string& line);

  const MCPServerIdentity identity_;
  const MCPToolHandlers handlers_;
  MCPTransport* transport_ = nullptr;
  WorkerPool pool_;

  std::mutex mutex_;
  std::condition_variable condition_;
  bool completed_ = false;
  bool stopped_ = false;
  std::map<std::string, std::shared_ptr<Call>> calls_;
  std::jthread reader_;
};

// A JSON-RPC response, as the line that carries it.
std::string mcpResult(const MCPRequestID& id, const Json& result);
std::string mcpErrorResponse(const MCPRequestID& id, const MCPError& error);

}  // namespace orvane
