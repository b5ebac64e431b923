#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "OrvaneCore/Firmware/FirmwareWritePermit.hpp"

namespace orvane {

// Whether a firmware write may still start in this process: the one decision
// that the quit and the firmware writes share. A write is admitted as the
// user confirms it and holds its permit until it has ended, through any wait
// for the keyboard; a quit first refuses every later write, then waits while
// an admitted one holds its permit. Admitting and refusing take the same
// mutex, so a write is either admitted before the refusal (and the quit
// waits for it) or refused (and nothing of it starts): no write begins once
// a quit has begun, and none is cut by it.
//
// Safe to use from any thread. A permit may outlive the gate.
class FirmwareWriteGate {
 public:
  FirmwareWriteGate();

  // A permit for one write; none once writes are refused.
  std::optional<FirmwareWritePermit> admit();
  // From now on admit admits nothing, for good. Permits already given are
  // kept until their writes give them back.
  void refuse();
  bool isRefusing() const;
  // Whether an admitted write still holds its permit.
  bool hasAdmittedWrites() const;

  // Called after a write was admitted and after one gave its permit back, on
  // the thread that did it, never under the gate's lock: what lets a waiting
  // quit go on without polling. One listener, none at first; one replaced or
  // cleared is not called again once this returns, except by a call already
  // under way.
  void setChangeListener(std::function<void()> listener);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace orvane
