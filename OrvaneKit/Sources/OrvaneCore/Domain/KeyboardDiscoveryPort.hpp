#pragma once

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
};

}  // namespace orvane
