#include "OrvaneFeatures/Support/OptionalChild.hpp"

#include <atomic>

namespace orvane {

// Relaxed order is enough because only uniqueness counts, and starting at 1 leaves 0 for absent.
std::uint64_t nextChildInstance() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace orvane
