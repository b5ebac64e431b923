/*
 * Frames JSON-RPC messages as lines over two descriptors. A reader thread started by connect()
 * polls the input beside an eventfd, splits chunks at line feeds and yields each line into the
 * stream that receive() returns, while send() writes one line at a time under writeMutex_.
 * disconnect() finishes the stream and writes to the eventfd so the reader leaves its poll; the
 * destructor then joins the reader.
 */
#include "MCP/MCPStdioTransport.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OrvanePosix/WriteAll.hpp"

namespace orvane {

namespace {

// A zero or negative code becomes EIO, so the error always carries a positive errno.
std::exception_ptr transportError(int code) {
  return std::make_exception_ptr(MCPTransportError(code > 0 ? code : EIO));
}

void nameThisThread(const std::string& label) {
  // The system keeps the first 15 bytes of a thread name.
  pthread_setname_np(pthread_self(), label.substr(0, 15).c_str());
}

}  // namespace

// A zero limit becomes 1, which keeps maxLineBytes_ - pending.size() in readLines from wrapping,
// since pending never grows past the limit.
MCPStdioTransport::MCPStdioTransport(int input, int output, std::shared_ptr<spdlog::logger> logger,
                                     std::size_t maxLineBytes)
    : input_(input),
      output_(output),
      maxLineBytes_(maxLineBytes > 0 ? maxLineBytes : 1),
      logger_(logger ? std::move(logger) : makeDiscardingLogger(mcpLabel(".mcp.stdio"))) {
  auto [stream, continuation] = AsyncStream<MCPInboundLine>::make(BufferingPolicy::unbounded());
  stream_ = std::move(stream);
  continuation_ = std::move(continuation);
}

MCPStdioTransport::~MCPStdioTransport() {
  disconnect();
  if (reader_.joinable()) {
    reader_.request_stop();
    wake();
    reader_.join();
  }
}

void MCPStdioTransport::connect() {
  std::lock_guard lock(stateMutex_);
  if (reader_.joinable()) return;
  // Non-blocking so that wake() never waits, and close-on-exec so that started programs do not
  // inherit it.
  wakeDescriptor_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wakeDescriptor_) throw MCPTransportError(errno);
  reader_ = std::jthread([this](std::stop_token stop) { readLines(std::move(stop)); });
}

// wakeDescriptor_ is read under stateMutex_ because connect() sets it under the same lock.
void MCPStdioTransport::disconnect() {
  continuation_.finish();
  std::lock_guard lock(stateMutex_);
  wake();
}

void MCPStdioTransport::wake() {
  if (!wakeDescriptor_) return;
  const std::uint64_t one = 1;
  // A full counter already wakes the reader; nothing else can fail here.
  [[maybe_unused]] const auto ignored = ::write(wakeDescriptor_.get(), &one, sizeof one);
}

// The line is built first so that one writeAll call under the mutex writes it whole, which keeps
// lines from different threads apart.
void MCPStdioTransport::send(std::string_view message) {
  std::string line;
  line.reserve(message.size() + 1);
  line.append(message);
  line.push_back('\n');
  int failure = 0;
  {
    std::lock_guard lock(writeMutex_);
    failure = writeAll(output_, line);
  }
  if (failure != 0) throw MCPTransportError(failure);
}

void MCPStdioTransport::readLines(std::stop_token stop) {
  nameThisThread(mcpLabel(".mcp.stdin"));
  const AsyncStream<MCPInboundLine>::Continuation continuation = continuation_;
  std::vector<char> chunk(kReadChunkBytes);
  std::string pending;
  // Inside a line that has outgrown the limit: its bytes are dropped until
  // its line feed, which delivers the overlong notice.
  bool discarding = false;

  while (!stop.stop_requested()) {
    pollfd descriptors[2] = {{input_, POLLIN, 0}, {wakeDescriptor_.get(), POLLIN, 0}};
    if (::poll(descriptors, 2, -1) < 0) {
      if (errno == EINTR) continue;
      continuation.finish(transportError(errno));
      return;
    }
    // A wake ends the thread without finishing the stream; disconnect() has already finished it.
    if (descriptors[1].revents != 0 || stop.stop_requested()) return;
    if (descriptors[0].revents == 0) continue;

    const ssize_t count = ::read(input_, chunk.data(), chunk.size());
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      continuation.finish(transportError(errno));
      return;
    }
    // End of input drops any line still pending without a line feed.
    if (count == 0) {
      continuation.finish();
      return;
    }

    const char* bytes = chunk.data();
    std::size_t remaining = static_cast<std::size_t>(count);
    while (remaining > 0) {
      const void* found = std::memchr(bytes, '\n', remaining);
      const std::size_t length =
          found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : remaining;
      // Example with a limit of 10: 6 bytes pending plus a 5-byte segment exceed the 4 bytes left,
      // so the line is dropped, pending is freed, and one overlong line is yielded at its line
      // feed.
      if (!discarding && length > maxLineBytes_ - pending.size()) {
        discarding = true;
        pending.clear();
        pending.shrink_to_fit();
      }
      if (!discarding) pending.append(bytes, length);
      if (!found) break;
      bytes += length + 1;
      remaining -= length + 1;

      std::optional<MCPInboundLine> line;
      if (discarding) {
        line = MCPInboundLine{{}, true};
        discarding = false;
      } else if (!pending.empty()) {
        line = MCPInboundLine{std::move(pending), false};
      }
      pending.clear();
      if (line && continuation.yield(std::move(*line)) == YieldResult::terminated) return;
    }
  }
}

}  // namespace orvane
