#pragma once

#include <exception>
#include <string>
#include <utility>

#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

// A parameter that an action cannot do without was left empty: not a
// failure but a request to ask the user for the value (with `dialog`) and run
// the action again.
class NeedsValueError : public std::exception, public UserFacingError {
 public:
  NeedsValueError(std::string parameter, std::string dialog)
      : parameter_(std::move(parameter)), dialog_(std::move(dialog)) {}

  // The parameter's name ("hex").
  const std::string& parameter() const { return parameter_; }
  const std::string& dialog() const { return dialog_; }

  std::string message() const override { return dialog_; }
  const char* what() const noexcept override { return dialog_.c_str(); }

 private:
  std::string parameter_;
  std::string dialog_;
};

}  // namespace orvane
