#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "MCP/MCPTransport.hpp"
#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {

// The MCP line transport over two file descriptors: JSON-RPC messages, one
// per line, read from `input` and written to `output` (standard input and
// output in `orvane mcp`). It frames and unframes lines and nothing else.
//
// A reader thread reads `input` in chunks and yields every non-empty line to
// the inbound stream, without its line feed and otherwise untouched (a
// carriage return before the line feed stays). A last line without a line
// feed is dropped at the end of input. A line longer than `maxLineBytes` is
// discarded up to its line feed and delivered as one `overlong` line, so that
// a client cannot make the server hold unbounded input and the server can
// answer it with an error.
//
// The descriptors are never closed. disconnect() and destruction wake the
// reader out of its wait (an eventfd beside `input`) and end it.
class MCPStdioTransport final : public MCPTransport {
 public:
  static constexpr std::size_t kReadChunkBytes = 65536;
  static constexpr std::size_t kDefaultMaxLineBytes = std::size_t{1} << 20;

  // `logger` absent: a discarding logger labelled "<identifier>.mcp.stdio".
  MCPStdioTransport(int input, int output, std::shared_ptr<spdlog::logger> logger = nullptr,
                    std::size_t maxLineBytes = kDefaultMaxLineBytes);
  ~MCPStdioTransport() override;
  MCPStdioTransport(const MCPStdioTransport&) = delete;
  MCPStdioTransport& operator=(const MCPStdioTransport&) = delete;

  std::shared_ptr<spdlog::logger> logger() const override { return logger_; }
  // Starts the reader once; later calls do nothing. Throws MCPTransportError
  // when the wake-up descriptor cannot be made.
  void connect() override;
  void disconnect() override;
  // Writes `message` and one line feed to `output`, whatever the state.
  void send(std::string_view message) override;
  AsyncStream<MCPInboundLine>& receive() override { return stream_; }

 private:
  void readLines(std::stop_token stop);
  void wake();

  const int input_;
  const int output_;
  const std::size_t maxLineBytes_;
  std::shared_ptr<spdlog::logger> logger_;
  AsyncStream<MCPInboundLine> stream_;
  AsyncStream<MCPInboundLine>::Continuation continuation_;
  std::mutex writeMutex_;  // one line at a time, in the order of the calls
  std::mutex stateMutex_;
  FileDescriptor wakeDescriptor_;
  std::jthread reader_;
};

}  // namespace orvane
