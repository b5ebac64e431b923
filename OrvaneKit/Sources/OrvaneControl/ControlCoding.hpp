#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Support/CaseError.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

// The cases of ControlCodingError, named through it.
struct ControlCodingErrorCases {
  enum class Case {
    lineTooLong,  // a line holds more bytes than the buffer's limit
    malformed,    // a line is not a message of the expected type
  };
  static constexpr std::string_view caseNames[] = {"lineTooLong", "malformed"};
};

// The errors of the line coding. They carry no text for users: callers turn
// them into their own errors.
struct ControlCodingError : CaseError<ControlCodingError, ControlCodingErrorCases> {
  using CaseError::CaseError;

  static ControlCodingError lineTooLong() { return ControlCodingError{Case::lineTooLong}; }
  static ControlCodingError malformed() { return ControlCodingError{Case::malformed}; }
};

// One compact JSON object per line, keys sorted, "/" unescaped, dates as
// ISO 8601 text in whole seconds, ended by one newline byte. No state: calls
// from different threads share nothing.
struct ControlCoding {
  ControlCoding() = delete;

  // The line of `value` with its newline. A line break inside a text is
  // escaped, so the newline at the end is the line's only 0x0A.
  template <class T>
  static std::string encode(const T& value) {
    std::string line = writeJson(Json(value));
    line.push_back('\n');
    return line;
  }

  // Reads one line (without its newline) as T. White space around the object,
  // a trailing carriage return included, is allowed; anything that is not a
  // T throws ControlCodingError::malformed.
  template <class T>
  static T decode(std::string_view line) {
    try {
      return json::as<T>(parseJson(line));
    } catch (const JsonDecodingError&) {
      throw ControlCodingError::malformed();
    }
  }

  // The integer `id` of a line that is a JSON object, whatever else it holds;
  // nothing for other bytes, a missing id or one that is not a 64-bit integer.
  static std::optional<std::int64_t> requestID(std::string_view line) noexcept;
};

}  // namespace orvane
