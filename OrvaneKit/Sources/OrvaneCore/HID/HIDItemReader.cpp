#include "OrvaneCore/HID/HIDItemReader.hpp"

namespace orvane {

namespace {

constexpr std::uint8_t kLongItemPrefix = 0xFE;
// A long item is its prefix, a data-size byte, a tag byte and the data.
constexpr std::size_t kLongItemHeader = 3;

}  // namespace

std::int32_t HIDItem::signedValue() const {
  switch (dataSize) {
    case 1:
      return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
    case 2:
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    case 4:
      return static_cast<std::int32_t>(value);
    default:
      return 0;
  }
}

std::optional<HIDItem> HIDItemReader::next() {
  while (!finished_ && position_ < bytes_.size()) {
    const std::size_t remaining = bytes_.size() - position_;
    const std::uint8_t prefix = bytes_[position_];

    if (prefix == kLongItemPrefix) {
      if (remaining < 2) break;
      const std::size_t length = kLongItemHeader + bytes_[position_ + 1];
      // Written as a comparison with what is left, so that no sum can wrap.
      if (length >= remaining) break;
      position_ += length;
      continue;
    }

    static constexpr std::uint8_t kDataSizes[] = {0, 1, 2, 4};
    const std::uint8_t dataSize = kDataSizes[prefix & 0x03];
    if (dataSize >= remaining) break;

    HIDItem item;
    item.type = static_cast<HIDItem::Type>((prefix >> 2) & 0x03);
    item.tag = static_cast<std::uint8_t>(prefix >> 4);
    item.dataSize = dataSize;
    for (std::uint8_t i = 0; i < dataSize; ++i) {
      item.value |= static_cast<std::uint32_t>(bytes_[position_ + 1 + i]) << (8 * i);
    }
    position_ += 1 + static_cast<std::size_t>(dataSize);
    return item;
  }
  finished_ = true;
  return std::nullopt;
}

}  // namespace orvane
