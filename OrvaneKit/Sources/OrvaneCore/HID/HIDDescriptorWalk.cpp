/*
 * Pulls items from the reader one at a time. Global and local items are folded into the walker's
 * state, and the walk stops at each main item, which it returns. Locals are not reset here: they
 * pile up until the caller takes or clears them. Push copies the globals onto a stack, and Pop
 * restores the latest copy.
 */
#include "OrvaneCore/HID/HIDDescriptorWalk.hpp"

#include <limits>
#include <utility>

namespace orvane {

namespace {

enum GlobalTag : std::uint8_t {
  kUsagePage = 0,
  kLogicalMinimum = 1,
  kLogicalMaximum = 2,
  kReportSize = 7,
  kReportID = 8,
  kReportCount = 9,
  kPush = 10,
  kPop = 11
};
enum LocalTag : std::uint8_t { kUsage = 0, kUsageMinimum = 1, kUsageMaximum = 2 };

}  // namespace

std::optional<HIDItem> HIDDescriptorWalk::nextMainItem() {
  while (const auto item = reader_.next()) {
    switch (item->type) {
      case HIDItem::Type::main:
        return item;
      case HIDItem::Type::global:
        applyGlobal(*item);
        break;
      case HIDItem::Type::local:
        applyLocal(*item);
        break;
      // Reserved items, like unknown global or local tags, change nothing.
      case HIDItem::Type::reserved:
        break;
    }
  }
  return std::nullopt;
}

HIDDescriptorWalk::Locals HIDDescriptorWalk::takeLocals() { return std::exchange(locals_, {}); }

std::int64_t HIDDescriptorWalk::bitsAfterField(std::int64_t bits) const {
  constexpr std::int64_t kMaxBits = std::numeric_limits<std::int64_t>::max();
  // Two 32-bit factors: the product fits in 64 unsigned bits.
  const std::uint64_t field =
      static_cast<std::uint64_t>(globals_.reportSize) * globals_.reportCount;
  // For example, report size 8 and count 3 starting from bit 16 give 40. A product larger than the
  // room left gives the int64 maximum.
  const auto room = static_cast<std::uint64_t>(kMaxBits - bits);
  return field > room ? kMaxBits : bits + static_cast<std::int64_t>(field);
}

void HIDDescriptorWalk::applyGlobal(const HIDItem& item) {
  switch (item.tag) {
    case kUsagePage:
      globals_.usagePage = item.value;
      break;
    case kLogicalMinimum:
      globals_.logicalMin = item.signedValue();
      break;
    // When the minimum is not negative, a negative maximum is taken as its unsigned value. A
    // minimum of 0 with the byte 0xFF gives 255, not -1.
    case kLogicalMaximum:
      // Descriptors often write 255 as one byte 0xFF after a minimum of 0.
      globals_.logicalMax = item.signedValue() < 0 && globals_.logicalMin >= 0
                                ? static_cast<std::int64_t>(item.value)
                                : item.signedValue();
      break;
    case kReportSize:
      globals_.reportSize = item.value;
      break;
    case kReportID:
      globals_.reportID = static_cast<std::uint8_t>(item.value);
      // This stays true for the rest of the walk, even after a Pop restores globals from before
      // the item.
      usesReportIDs_ = true;
      break;
    case kReportCount:
      globals_.reportCount = item.value;
      break;
    case kPush:
      pushed_.push_back(globals_);  // one entry per item at most
      break;
    case kPop:
      // A Pop with nothing pushed is ignored.
      if (!pushed_.empty()) {
        globals_ = pushed_.back();
        pushed_.pop_back();
      }
      break;
    default:
      break;
  }
}

void HIDDescriptorWalk::applyLocal(const HIDItem& item) {
  switch (item.tag) {
    case kUsage:
      // Each usage is extended with the usage page in force when the usage item is read.
      locals_.usages.push_back(item.extendedUsage(globals_.usagePage));
      break;
    case kUsageMinimum:
      locals_.usageMin = item.extendedUsage(globals_.usagePage);
      break;
    case kUsageMaximum:
      locals_.usageMax = item.extendedUsage(globals_.usagePage);
      break;
    default:
      break;
  }
}

}  // namespace orvane
