#pragma once

#include <functional>

#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// Where features take new identifiers from (the container's `uuid`, which it
// converts to): a request identifier, a preset's identity. Tests make them
// predictable. Safe to call from any thread.
class UUIDGenerator {
 public:
  explicit UUIDGenerator(std::function<UUID()> generate);

  UUID operator()() const { return generate_(); }

  // Random (version 4) identifiers.
  static UUIDGenerator live();
  // 00000000-0000-0000-0000-000000000000, then …0001, …0002 and so on; copies
  // share one count.
  static UUIDGenerator incrementing();
  // Always `value`.
  static UUIDGenerator constant(UUID value);

 private:
  std::function<UUID()> generate_;
};

}  // namespace orvane
