#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "OrvaneCore/Support/PlainText.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

// A parameter given as text (on the bus or on the command line) that names
// no value of its kind: an unknown option raw value, a malformed keyboard or
// preset identifier, a number that is no whole number. Nothing has run.
class ShortcutArgumentError : public std::exception, public UserFacingError {
 public:
  ShortcutArgumentError(std::string parameter, std::string message)
      : parameter_(std::move(parameter)), message_(std::move(message)) {}

  // How a refusal quotes the text it refuses, which comes from another
  // program and may be of any length or hold control characters:
  // 「…」 around at most kQuotedCharacters of it, stripped like the tool's
  // text output.
  static constexpr std::size_t kQuotedCharacters = 64;
  static std::string quoted(std::string_view input) {
    return "「" + plainExcerpt(input, kQuotedCharacters) + "」";
  }

  const std::string& parameter() const { return parameter_; }
  std::string message() const override { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string parameter_;
  std::string message_;
};

}  // namespace orvane
