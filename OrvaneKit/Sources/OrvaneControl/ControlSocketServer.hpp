#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "OrvaneControl/ControlRequest.hpp"
#include "OrvaneControl/ControlResponse.hpp"
#include "OrvaneControl/UnixSocket.hpp"
#include "OrvaneCore/Support/CaseError.hpp"

namespace orvane {

// The serving end of the control protocol. It listens on the socket path,
// accepts processes of this user only (others are closed unanswered), reads
// request lines from each connection, answers unreadable lines and other
// protocol versions itself, and hands every valid request to the handler with
// a respond function for that connection.
//
// One event loop waits on the listening socket and every connection and cuts
// their bytes into lines; a worker pool, whose threads start as needed, runs
// the handler. A connection's lines are handled one at a time, in order;
// different connections concurrently. The pool may run a handler for every
// connection at once, so that a `watch`, which holds its handler until it
// ends, never keeps another connection's request waiting; what protects the
// process is the bound on connections, and the bounds on the bytes they may
// have waiting. A connection that leaves its place unused, with no request
// running or waiting, is closed after a while, so that idle peers cannot keep
// the places from those that ask.
//
// A line the server answers itself, and a request that the handler answers
// at once (see Options::answersAtOnce), is answered on the loop's own thread
// when nothing of its connection runs or waits: a short request then costs no
// hand-off to another thread. The loop never waits for room there; what the
// socket does not take at once is left to a worker.
class ControlSocketServer {
 public:
  // Sends one response on the connection the request came from. Callable any
  // number of times, from any thread, also after the handler has returned;
  // once the connection has closed, calls are dropped silently. Responses of
  // one connection are written in the order of the calls; each wait for room
  // in the socket is bounded by the write time-out, after which the
  // connection closes.
  using Respond = std::function<void(const ControlResponse&)>;
  // Answers one valid request through `respond`; runs on a worker thread, for
  // different connections at once (or on the event loop's thread, for a
  // request it answers at once). `stop` is requested when the connection
  // closes (also by stop()); the handler must then return promptly. The same
  // token is bound as the task context's stop token. The handler should not
  // throw: an exception other than CancellationError closes the connection.
  using Handler = std::function<void(const ControlRequest& request, const Respond& respond,
                                     std::stop_token stop)>;

  // Tells whether the handler answers `request` at once: without blocking,
  // waiting or touching a keyboard, and by calling respond before it returns.
  // Called on the event loop's thread; must be quick and must not throw.
  using AnswersAtOnce = std::function<bool(const ControlRequest& request)>;

  // How long a connection may stay idle by default (see Options::idleTimeout):
  // far beyond the moment between a client's connect and its request, well
  // within the patience of someone waiting for a place.
  static constexpr std::chrono::seconds kIdleTimeout{30};

  struct Options {
    // The requests that are answered on the event loop's thread (see the
    // class comment). None: every request goes to a worker.
    AnswersAtOnce answersAtOnce;
    // Connections served at once, and so also the most handlers that run at
    // once. A peer beyond them is answered at once with the failure
    // ControlProtocol::tooManyConnectionsCode (identifier 0, the answer to a
    // line not read) and closed, so that it fails straight away, knowing why,
    // instead of waiting for its time-out.
    std::size_t maxConnections = 64;
    // A connection with no request running or waiting (a `watch` runs until
    // it ends) is closed once it has been so for this long, counted from its
    // accept or its last answered line; bytes of an unfinished line do not
    // count.
    std::chrono::milliseconds idleTimeout = kIdleTimeout;
    // Bytes received and not yet handled (waiting lines and the unfinished
    // line), per connection and over all of them. A connection whose bytes
    // would go beyond either is closed unanswered, as one that sends far
    // ahead of its answers.
    std::size_t maxBufferedBytesPerConnection = std::size_t{256} * 1024;
    std::size_t maxBufferedBytes = std::size_t{4} * 1024 * 1024;
    // How long accepting pauses after the process ran out of descriptors (or
    // memory for a socket); it resumes earlier when a connection closes.
    std::chrono::milliseconds acceptRetryDelay{200};
    // Decides whether a peer's user is served (by default: this process's own user).
    UnixSocket::PeerCheck peerCheck;
    // Bounds each wait for room when writing to a peer.
    std::chrono::milliseconds writeTimeout{2000};
    // Bounds each wait of the probe of a socket found at the path.
    std::chrono::milliseconds probeTimeout{1000};
  };

  // The cases of StartError, named through it.
  struct StartErrorCases {
    // A system call failed: "socket", "bind", "chmod", "listen", or one of
    // the serving loop's ("epoll_create1", "eventfd", "timerfd_create",
    // "epoll_ctl").
    struct System {
      std::string operation;
      std::int32_t code = 0;
      friend bool operator==(const System&, const System&) = default;
    };
    // Another process answers on the socket path.
    struct AlreadyRunning {
      friend bool operator==(const AlreadyRunning&, const AlreadyRunning&) = default;
    };
    // Something that is not a socket (a symbolic link included) is at the path.
    struct PathOccupied {
      friend bool operator==(const PathOccupied&, const PathOccupied&) = default;
    };
    // The path has more than 103 UTF-8 bytes.
    struct PathTooLong {
      friend bool operator==(const PathTooLong&, const PathTooLong&) = default;
    };
    using Case = std::variant<System, AlreadyRunning, PathOccupied, PathTooLong>;
    static constexpr std::string_view caseNames[] = {"system", "alreadyRunning", "pathOccupied",
                                                     "pathTooLong"};
  };

  // Why start() failed.
  struct StartError : CaseError<StartError, StartErrorCases> {
    using CaseError::CaseError;

    // The case name, with the operation and errno of a failed system call.
    static std::string describe(const Case& value);
  };

  // Stores the path and the handler; touches nothing yet.
  ControlSocketServer(std::string path, Handler handler);
  ControlSocketServer(std::string path, Handler handler, Options options);
  // Stops the server (joining its threads) when it runs.
  ~ControlSocketServer();
  ControlSocketServer(const ControlSocketServer&) = delete;
  ControlSocketServer& operator=(const ControlSocketServer&) = delete;

  // Checks the path, removes a stale socket (one whose connect is refused;
  // never one that merely did not answer in time), creates missing parent
  // directories with mode 0700, binds under umask 0177, makes the socket 0600
  // and listens. Blocks while it probes a socket found at the path, each wait
  // bounded by the probe time-out. Throws StartError; a failure leaves nothing
  // listening.
  void start();
  // Stops accepting, closes every connection (requesting its handler's stop
  // and waiting for the workers to end), and removes the socket file if the
  // server had started. Never fails; a server that was not started is left as it is.
  void stop() noexcept;

  bool isRunning() const;
  // Connections open now.
  std::size_t connectionCount() const;
  const std::string& path() const { return path_; }

  // True when a server answers a ping at `path` within `timeout` per wait.
  static bool probeExistingSocket(const std::string& path,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(1));

 private:
  struct Loop;

  const std::string path_;
  const Handler handler_;
  const Options options_;
  mutable std::mutex mutex_;  // guards loop_ (start/stop/isRunning)
  std::shared_ptr<Loop> loop_;
};

}  // namespace orvane
