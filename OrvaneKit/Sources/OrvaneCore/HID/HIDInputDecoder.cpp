/*
 * Turns a report descriptor into a list of key fields once, then decodes input reports against
 * that list. The constructor walks the main items and keeps a running bit offset per report ID, so
 * every Input item, kept or not, moves the offset of its own report. Only absolute, non-constant
 * Input fields on the keyboard or consumer page are recorded. decode strips the report-ID byte
 * when the descriptor uses IDs and rejects the report unless every recorded field of that ID fits
 * inside it. Only then does it read each element, map it to an extended usage and keep the ones
 * that are keys.
 */
#include "OrvaneCore/HID/HIDInputDecoder.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "OrvaneCore/HID/HIDDescriptorWalk.hpp"

namespace orvane {

namespace {

constexpr std::uint32_t kConstantBit = 0x01;
constexpr std::uint32_t kVariableBit = 0x02;
constexpr std::uint32_t kRelativeBit = 0x04;

// A size of 1 to 32 bits lets readBits return the element in 32 bits. Fields on other pages are
// dropped here but still take their bits in the constructor.
bool isKept(const HIDInputDecoder::Field& field) {
  return (field.usagePage == HIDUsage::kKeyboardPage ||
          field.usagePage == HIDUsage::kConsumerPage) &&
         field.size >= 1 && field.size <= 32;
}

// Key usages only: letters through the right-hand modifiers, and any consumer
// control. The keyboard page's "no event" and error codes (roll-over, POST
// fail, undefined) are never keys.
std::optional<HIDUsage> keyUsage(std::uint64_t extended) {
  // Array fields built from usageMin can give a sum above 32 bits; such a sum is refused here
  // rather than cut down to a wrong page and usage.
  if (extended > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const auto page = static_cast<std::uint16_t>(extended >> 16);
  const auto usage = static_cast<std::uint16_t>(extended);
  if (page == HIDUsage::kKeyboardPage && usage >= 0x04 && usage <= 0xE7) {
    return HIDUsage{page, usage};
  }
  if (page == HIDUsage::kConsumerPage && usage != 0) return HIDUsage{page, usage};
  return std::nullopt;
}

// `size` bits from bit `position` on, least significant first. The caller has
// checked that they lie inside `data`.
std::uint32_t readBits(std::span<const std::uint8_t> data, std::int64_t position,
                       std::int64_t size) {
  // Gathers the bytes the element touches, then shifts out the bits before it. Example: position
  // 13 and size 5 read bytes 1 and 2, shift by 5 and mask with 0x1F. At most 32 bits starting at a
  // bit offset up to 7 span five bytes, so the 64-bit accumulator loses nothing.
  const auto first = static_cast<std::size_t>(position / 8);
  const auto last = static_cast<std::size_t>((position + size - 1) / 8);
  std::uint64_t gathered = 0;
  for (std::size_t i = first; i <= last; ++i) {
    gathered |= static_cast<std::uint64_t>(data[i]) << (8 * (i - first));
  }
  gathered >>= position % 8;
  const std::uint64_t mask = (std::uint64_t{1} << size) - 1;
  return static_cast<std::uint32_t>(gathered & mask);
}

std::optional<std::uint64_t> elementUsage(const HIDInputDecoder::Field& field, std::int64_t index,
                                          std::uint32_t value) {
  // An array element holds an index: value minus logicalMin selects an entry of the usage list, or
  // is added to usageMin. Example: logicalMin 0, usageMin 0x70000 and value 0x04 give 0x70004. The
  // value is read unsigned, so it is never sign-extended.
  if (field.isArray) {
    const auto signedValue = static_cast<std::int64_t>(value);
    if (signedValue < field.logicalMin || signedValue > field.logicalMax) return std::nullopt;
    const auto position = static_cast<std::uint64_t>(signedValue - field.logicalMin);
    if (!field.usages.empty()) {
      if (position >= field.usages.size()) return std::nullopt;
      return field.usages[position];
    }
    return std::uint64_t{field.usageMin} + position;  // checked against 32 bits by keyUsage
  }
  // A variable element is one key's state, and zero means up. Element j takes listed usage j, with
  // the last listed usage repeating when the list is shorter than the count. Without a list it
  // takes usageMin plus j, bounded by usageMax.
  if (value == 0) return std::nullopt;
  const auto position = static_cast<std::uint64_t>(index);
  if (!field.usages.empty()) {
    return field.usages[std::min<std::uint64_t>(position, field.usages.size() - 1)];
  }
  const std::uint64_t usage = std::uint64_t{field.usageMin} + position;
  if (usage > field.usageMax) return std::nullopt;
  return usage;
}

}  // namespace

HIDInputDecoder::HIDInputDecoder(std::span<const std::uint8_t> descriptor) {
  // Each report ID's offset starts at 0 the first time that ID is seen.
  std::map<std::uint8_t, std::int64_t> nextOffset;

  HIDDescriptorWalk walk(descriptor);
  while (const auto item = walk.nextMainItem()) {
    // Locals are taken before the tag check so that they belong to this main item, whatever its
    // kind.
    auto locals = walk.takeLocals();
    if (item->tag != HIDDescriptorWalk::kInput) continue;
    const auto& globals = walk.globals();
    std::int64_t& offset = nextOffset[globals.reportID];
    // Constant (padding) and relative fields record nothing but still advance the offset below.
    if ((item->value & (kConstantBit | kRelativeBit)) == 0) {
      Field field;
      field.reportID = globals.reportID;
      field.bitOffset = offset;
      field.size = globals.reportSize;
      field.count = globals.reportCount;
      field.isArray = (item->value & kVariableBit) == 0;
      // The field's page comes from its first explicit usage, else from its range start, else from
      // the page in force alone; e.g. usageMin 0x700E0 gives page 0x0007.
      const std::uint32_t first = !locals.usages.empty() ? locals.usages.front()
                                  : locals.usageMin      ? *locals.usageMin
                                                         : globals.usagePage << 16;
      field.usagePage = static_cast<std::uint16_t>(first >> 16);
      field.usageMin = locals.usageMin.value_or(0);
      field.usageMax = locals.usageMax.value_or(0);
      field.usages = std::move(locals.usages);
      field.logicalMin = globals.logicalMin;
      field.logicalMax = globals.logicalMax;
      if (isKept(field)) fields.push_back(std::move(field));
    }
    // A field past the largest offset fits no report and so rejects every
    // report of its ID rather than wrapping onto real bits.
    offset = walk.bitsAfterField(offset);
  }
  usesReportIDs = walk.usesReportIDs();
}

std::optional<HIDInputDecoder::DecodedReport> HIDInputDecoder::decode(
    std::span<const std::uint8_t> report) const {
  // An empty report keeps ID 0 and leaves no data bits.
  std::uint8_t reportID = 0;
  std::span<const std::uint8_t> data = report;
  if (usesReportIDs && !report.empty()) {
    reportID = report.front();
    data = report.subspan(1);
  }

  // A span's length in bits; a span of more than 2^60 bytes cannot exist.
  const auto availableBits = static_cast<std::int64_t>(data.size()) * 8;
  bool any = false;
  for (const auto& field : fields) {
    if (field.reportID != reportID) continue;
    any = true;
    const std::int64_t length = field.size * field.count;  // at most 32 × (2^32 − 1)
    // Written as a subtraction from the available bits so that offset plus length is never formed.
    // Example: 8 data bytes give 64 bits; a field at bit 16 with six 8-bit elements needs 48, and
    // 16 > 16 is false, so it fits.
    if (field.bitOffset > availableBits - length) return std::nullopt;
  }
  // An ID with no recorded field is not a key report. A key report with nothing held still returns
  // a value, with an empty set.
  if (!any) return std::nullopt;

  DecodedReport result{reportID, {}};
  for (const auto& field : fields) {
    if (field.reportID != reportID) continue;
    for (std::int64_t j = 0; j < field.count; ++j) {
      // Every read lies inside data because of the length check above.
      const std::uint32_t value = readBits(data, field.bitOffset + j * field.size, field.size);
      const auto usage = elementUsage(field, j, value);
      if (!usage) continue;
      if (const auto key = keyUsage(*usage)) result.pressed.insert(*key);
    }
  }
  return result;
}

std::set<std::uint8_t> HIDInputDecoder::reportIDs() const {
  std::set<std::uint8_t> result;
  // Each ID appears once, however many fields carry it.
  for (const auto& field : fields) result.insert(field.reportID);
  return result;
}

}  // namespace orvane
