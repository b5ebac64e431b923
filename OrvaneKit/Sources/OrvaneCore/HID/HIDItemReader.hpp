#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orvane {

// One short item of a HID report descriptor.
struct HIDItem {
  enum class Type : std::uint8_t { main = 0, global = 1, local = 2, reserved = 3 };

  Type type = Type::main;
  std::uint8_t tag = 0;       // bits 4–7 of the prefix
  std::uint8_t dataSize = 0;  // 0, 1, 2 or 4 bytes
  std::uint32_t value = 0;    // the data little-endian, zero-extended

  // The data sign-extended from its own width (0 for an empty item).
  std::int32_t signedValue() const;

  // A local usage item as an extended usage (page in the high 16 bits): a
  // 4-byte value is one already, a shorter one is joined with the page in force.
  std::uint32_t extendedUsage(std::uint32_t usagePage) const {
    return dataSize == 4 ? value : (usagePage << 16) + value;
  }

  friend constexpr bool operator==(const HIDItem&, const HIDItem&) = default;
};

// Walks the short items of a report descriptor in order. Long items are
// skipped whole; the walk ends at the first item whose data would run past the
// end, so a cut descriptor yields the items before the cut and nothing else.
// Never reads outside the span.
class HIDItemReader {
 public:
  explicit HIDItemReader(std::span<const std::uint8_t> descriptor) : bytes_(descriptor) {}

  // The next short item, or nothing once the walk is over.
  std::optional<HIDItem> next();

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool finished_ = false;
};

}  // namespace orvane
