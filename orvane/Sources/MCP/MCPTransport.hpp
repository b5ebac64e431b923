#pragma once

// The transport interface of the MCP server: JSON-RPC messages travel as
// lines, each without its line feed. Transports move lines and nothing else;
// the JSON inside is the server's affair.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"

namespace spdlog {
class logger;
}

namespace orvane {

// One line from the client. A line longer than the transport's limit is not
// kept: it arrives as `overlong` with no data, so that the server can answer
// it and go on with the next line.
struct MCPInboundLine {
  std::string data;
  bool overlong = false;

  friend bool operator==(const MCPInboundLine&, const MCPInboundLine&) = default;
};

// A read or write on the transport's descriptors failed with `code` (an errno
// value; EIO when the system gave none that is known).
struct MCPTransportError : std::runtime_error {
  explicit MCPTransportError(int code);
  int code;
};

class MCPTransport {
 public:
  virtual ~MCPTransport() = default;

  // The logger that the transport offers to the server.
  virtual std::shared_ptr<spdlog::logger> logger() const = 0;
  // Starts delivering inbound lines. Throws when the transport cannot start.
  virtual void connect() = 0;
  // Ends the inbound stream (normally). Safe from any thread, more than once.
  virtual void disconnect() = 0;
  // Writes one message as one line; returns when it is written. Throws
  // MCPTransportError. Safe from any thread: lines never interleave.
  virtual void send(std::string_view message) = 0;
  // The inbound lines: the same stream at every call, read by one consumer.
  // It ends normally at the end of input or at disconnect(), and with
  // MCPTransportError when reading fails.
  virtual AsyncStream<MCPInboundLine>& receive() = 0;
};

// The label every thread and logger of `orvane mcp` starts with.
std::string mcpLabel(std::string_view suffix);

// A logger named `label` whose sink discards every message: the MCP server
// must write nothing but protocol lines, and nothing to standard error.
std::shared_ptr<spdlog::logger> makeDiscardingLogger(std::string label);

}  // namespace orvane
