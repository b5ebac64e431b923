#pragma once

#include <chrono>
#include <vector>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"

namespace orvane {

// Lists the attached keyboards and reports every change of that list.
class KeyboardDiscoveryPort {
 public:
  virtual ~KeyboardDiscoveryPort() = default;

  // The keyboards attached now, in discovery order. Never fails.
  virtual std::vector<KeyboardSummary> keyboards() = 0;
  // The whole list after every change; a reader that falls behind gets only
  // the newest list (the stream buffers one). The stream may end.
  virtual AsyncStream<std::vector<KeyboardSummary>> updates() = 0;

  // Whether discovery saw a keyboard interface come, change or go within the
  // last `window`, so that more of that keyboard's interfaces may still be on
  // their way and a list read now may be incomplete. The first paced
  // discovery lets the list settle only while this holds. A port that cannot
  // tell answers true, so that its lists always settle.
  virtual bool hotPlugWithin(std::chrono::nanoseconds window) {
    (void)window;
    return true;
  }
};

}  // namespace orvane
