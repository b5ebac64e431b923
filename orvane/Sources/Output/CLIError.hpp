#pragma once

#include <string>
#include <variant>

#include "OrvaneControl/ControlClientError.hpp"
#include "OrvaneControl/ControlFailure.hpp"
#include "OrvaneCore/Support/CaseError.hpp"

namespace orvane {

// The cases of CLIError, named through it.
struct CLIErrorCases {
  // The application was needed and is not reachable, or it went away (3).
  struct AppUnavailable {
    std::string message;
    friend bool operator==(const AppUnavailable&, const AppUnavailable&) = default;
  };
  // The control service answered the request with a failure (4).
  struct Rejected {
    ControlFailure failure;
    friend bool operator==(const Rejected&, const Rejected&) = default;
  };
  // Any other failure of the tool or of the connection (1).
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  using Case = std::variant<AppUnavailable, Rejected, Failed>;
  static constexpr std::string_view caseNames[] = {"appUnavailable", "rejected", "failed"};
};

// The tool's own error: what reaches the user of one command, with its exit
// status.
struct CLIError : CaseError<CLIError, CLIErrorCases> {
  using CaseError::CaseError;

  static CLIError appUnavailable(std::string message) {
    return CLIError{AppUnavailable{std::move(message)}};
  }
  static CLIError rejected(ControlFailure failure) {
    return CLIError{Rejected{std::move(failure)}};
  }
  static CLIError failed(std::string message) { return CLIError{Failed{std::move(message)}}; }

  // The user's text for a control client failure.
  static CLIError fromClientError(const ControlClientError& error);
  // A failure answer: the service's own code and message, but for the
  // server's turning away for lack of room, which keeps its code and is
  // worded here.
  static CLIError fromFailure(ControlFailure failure);

  int exitCode() const noexcept;
  // The text after "错误：". For a refusal with candidate keyboards, one more
  // line per candidate ("  <id>  <name>"); no line break at the end. Raw: the
  // caller makes it plain for a terminal.
  std::string message() const;
  // The failure of the JSON error document: "appUnavailable" and
  // "clientError" for the tool's own failures, a refusal's failure unchanged.
  ControlFailure output() const;

  // message() of an error of `value`, for what().
  static std::string describe(const Case& value);
};

}  // namespace orvane
