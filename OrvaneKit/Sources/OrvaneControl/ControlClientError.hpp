#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "OrvaneCore/Support/CaseError.hpp"

namespace orvane {

// The cases of ControlClientError, named through it.
struct ControlClientErrorCases {
  // The path has more than 103 UTF-8 bytes.
  struct PathTooLong {
    std::string path;
    friend bool operator==(const PathTooLong&, const PathTooLong&) = default;
  };
  // Something that is not a socket is at the path.
  struct NotASocket {
    std::string path;
    friend bool operator==(const NotASocket&, const NotASocket&) = default;
  };
  // A system call failed: "socket" or "connect" while connecting, "read"
  // while reading. A server of another user is refused as "connect" EACCES.
  struct System {
    std::string operation;
    std::int32_t code = 0;
    friend bool operator==(const System&, const System&) = default;
  };
  // No file at the path, or a socket file that nobody listens on.
  struct Unavailable {
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  // A wait for data, for room to write or for the server to accept ran out.
  struct Timeout {
    friend bool operator==(const Timeout&, const Timeout&) = default;
  };
  // The server closed before a whole response arrived, or a write failed.
  struct Disconnected {
    friend bool operator==(const Disconnected&, const Disconnected&) = default;
  };
  // A response line over the limit, or one that is not a ControlResponse.
  struct MalformedResponse {
    friend bool operator==(const MalformedResponse&, const MalformedResponse&) = default;
  };

  using Case = std::variant<PathTooLong, NotASocket, System, Unavailable, Timeout, Disconnected,
                            MalformedResponse>;
  static constexpr std::string_view caseNames[] = {"pathTooLong",      "notASocket", "system",
                                                   "unavailable",      "timeout",    "disconnected",
                                                   "malformedResponse"};
};

// The failures of a ControlClient. The cases carry no user text: the tool
// gives each its message and exit status.
struct ControlClientError : CaseError<ControlClientError, ControlClientErrorCases> {
  using CaseError::CaseError;

  static ControlClientError pathTooLong(std::string path) {
    return ControlClientError{PathTooLong{std::move(path)}};
  }
  static ControlClientError notASocket(std::string path) {
    return ControlClientError{NotASocket{std::move(path)}};
  }
  static ControlClientError system(std::string operation, std::int32_t code) {
    return ControlClientError{System{std::move(operation), code}};
  }
  static ControlClientError unavailable() { return ControlClientError{Unavailable{}}; }
  static ControlClientError timeout() { return ControlClientError{Timeout{}}; }
  static ControlClientError disconnected() { return ControlClientError{Disconnected{}}; }
  static ControlClientError malformedResponse() { return ControlClientError{MalformedResponse{}}; }

  // The case name with its path or failed system call, for what().
  static std::string describe(const Case& value);
};

}  // namespace orvane
