/*
 * Builds UUID generators from a wrapped function that yields random values, a counter shared by
 * all copies, or one fixed value.
 */
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace orvane {

UUIDGenerator::UUIDGenerator(std::function<UUID()> generate) : generate_(std::move(generate)) {}

UUIDGenerator UUIDGenerator::live() {
  return UUIDGenerator([] { return UUID::random(); });
}

UUIDGenerator UUIDGenerator::incrementing() {
  // The counter is shared and atomic, so copies of the generator and concurrent callers never
  // receive the same count.
  auto next = std::make_shared<std::atomic<std::uint64_t>>(0);
  return UUIDGenerator([next] {
    std::uint64_t count = next->fetch_add(1);
    UUID::Bytes bytes{};
    // The count fills the last eight bytes, most significant first.
    for (std::size_t index = bytes.size(); index-- > bytes.size() - 8;) {
      // For count 258 (0x0102), bytes[15] becomes 0x02 and bytes[14] becomes 0x01, and the first
      // eight bytes stay zero.
      bytes[index] = static_cast<std::uint8_t>(count & 0xFF);
      count >>= 8;
    }
    return UUID(bytes);
  });
}

UUIDGenerator UUIDGenerator::constant(UUID value) {
  return UUIDGenerator([value] { return value; });
}

}  // namespace orvane
