#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneControl/ControlProtocol.hpp"

namespace orvane {

// Cuts received bytes into lines of at most `limit` bytes (newline not
// counted). Only 0x0A ends a line; a carriage return stays in the line (the
// JSON reader takes it as white space) and empty lines are dropped.
//
// A line over the limit is never held: as soon as it is known to be too long
// its bytes are dropped, and the rest of it is skipped up to its newline, so
// a peer cannot make the buffer grow beyond `limit`. The other lines of the
// same call are still returned.
class LineBuffer {
 public:
  struct Output {
    std::vector<std::string> lines;  // complete lines, in arrival order
    // A line was found to exceed the limit in this call (each over-long line
    // is reported once, by the call in which it first exceeds the limit).
    bool lineTooLong = false;
  };

  explicit LineBuffer(std::int64_t limit = ControlProtocol::maxLineLength)
      : limit_(limit < 0 ? 0 : static_cast<std::size_t>(limit)) {}

  Output append(std::string_view bytes);

  // The unfinished line received so far (never more than the limit).
  const std::string& pending() const { return pending_; }
  std::int64_t limit() const { return static_cast<std::int64_t>(limit_); }
  // True while the rest of an over-long line is being skipped.
  bool isDiscarding() const { return discarding_; }

 private:
  std::string pending_;
  std::size_t limit_;
  bool discarding_ = false;
};

}  // namespace orvane
