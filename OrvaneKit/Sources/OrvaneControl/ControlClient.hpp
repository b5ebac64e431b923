#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <stop_token>
#include <string>

#include "OrvaneControl/ControlClientError.hpp"
#include "OrvaneControl/ControlMethod.hpp"
#include "OrvaneControl/ControlParams.hpp"
#include "OrvaneControl/ControlResponse.hpp"
#include "OrvaneControl/LineBuffer.hpp"
#include "OrvaneControl/UnixSocket.hpp"

namespace orvane {

// The calling end of the control protocol: one connected socket, requests
// written as lines, responses read back in the order they come. Calls block
// the calling thread, each wait bounded by the time-out given at connection
// (none: wait until the server answers or closes) and by the stop token a
// read takes. Used from one thread at a time; destroying it disconnects.
//
// After `disconnected`, `timeout` or `malformedResponse` the client is of no
// further use: callers destroy it.
class ControlClient {
 public:
  // How long one wait may last: the server's accepting, each wait for data,
  // and connecting. Absent: no limit.
  using Timeout = std::optional<std::chrono::microseconds>;

  // Connects to the socket at `path`. `client` is put into every request
  // ("cli", "mcp" or absent). `peerCheck` decides whether the server's user
  // may be talked to (by default: only this process's own user).
  // Throws ControlClientError.
  ControlClient(const std::string& path, Timeout timeout,
                std::optional<std::string> client = std::nullopt,
                UnixSocket::PeerCheck peerCheck = {});

  ControlClient(ControlClient&&) noexcept = default;
  ControlClient& operator=(ControlClient&&) noexcept = default;

  // Writes one request line and returns its identifier (1 for the first
  // request, then counting up). Throws `timeout`, or `disconnected` when the
  // server has closed without a line left to read (with one left, as when it
  // turned this client away, that line is the next response).
  std::int64_t send(ControlMethod method, std::optional<ControlParams> params = std::nullopt);

  // The next response line, decoded. Nothing received is lost between calls.
  // Throws ControlClientError (`disconnected`, `timeout`, `system` "read",
  // `malformedResponse`), or CancellationError when `stop` is requested.
  ControlResponse readResponse(std::stop_token stop = {});

  // send, then readResponse until the answer arrives: the response with the
  // request's identifier, or the server's identifier-0 error answer to a line
  // it could not read. Other responses are dropped.
  ControlResponse request(ControlMethod method, std::optional<ControlParams> params = std::nullopt,
                          std::stop_token stop = {});

  const std::optional<std::string>& clientKind() const { return client_; }

 private:
  // Waits until the socket is readable. Throws `timeout` or CancellationError.
  void waitReadable(const std::stop_token& stop);
  // Takes, without waiting, the lines the server sent before it closed; true
  // when a whole line is waiting to be read.
  bool takeWaitingLines();

  FileDescriptor fd_;
  FileDescriptor wake_;  // eventfd that a stop request writes, made on first use
  Timeout timeout_;
  LineBuffer buffer_;
  std::deque<std::string> lines_;
  std::int64_t nextID_ = 1;
  std::optional<std::string> client_;
};

}  // namespace orvane
