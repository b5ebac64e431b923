#include "OrvaneCore/HID/HIDReportLayout.hpp"

#include <limits>

#include "OrvaneCore/HID/HIDItemReader.hpp"

namespace orvane {

namespace {

constexpr std::int64_t kMaxBits = std::numeric_limits<std::int64_t>::max();

enum MainTag : std::uint8_t {
  kInput = 8,
  kOutput = 9,
  kCollection = 10,
  kFeature = 11,
  kEndCollection = 12
};
enum GlobalTag : std::uint8_t {
  kUsagePage = 0,
  kReportSize = 7,
  kReportID = 8,
  kReportCount = 9,
  kPush = 10,
  kPop = 11
};
enum LocalTag : std::uint8_t { kUsage = 0 };

struct Globals {
  std::uint32_t usagePage = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportID = 0;
};

std::int64_t saturatingBits(std::uint32_t size, std::uint32_t count) {
  const std::uint64_t product = static_cast<std::uint64_t>(size) * count;  // fits in 64 bits
  return product > static_cast<std::uint64_t>(kMaxBits) ? kMaxBits
                                                        : static_cast<std::int64_t>(product);
}

void addBits(std::map<std::uint8_t, std::int64_t>& totals, std::uint8_t reportID,
             std::int64_t bits) {
  std::int64_t& total = totals[reportID];
  total = bits > kMaxBits - total ? kMaxBits : total + bits;
}

std::map<std::uint8_t, int> reportSizes(const std::map<std::uint8_t, std::int64_t>& bits) {
  constexpr std::int64_t kMaxSize = std::numeric_limits<int>::max();
  std::map<std::uint8_t, int> sizes;
  for (const auto& [reportID, total] : bits) {
    // Rounded up without adding to the total, which may be the largest value.
    std::int64_t bytes = total / 8 + (total % 8 != 0 ? 1 : 0);
    if (reportID != 0) ++bytes;  // cannot wrap: at most 2^60 here
    sizes.emplace(reportID, static_cast<int>(bytes > kMaxSize ? kMaxSize : bytes));
  }
  return sizes;
}

}  // namespace

HIDReportLayout::HIDReportLayout(std::span<const std::uint8_t> descriptor) {
  Globals globals;
  std::vector<Globals> stack;
  std::vector<std::uint32_t> localUsages;
  std::size_t depth = 0;
  std::optional<std::size_t> current;

  HIDItemReader reader(descriptor);
  while (const auto item = reader.next()) {
    switch (item->type) {
      case HIDItem::Type::main:
        switch (item->tag) {
          case kEndCollection:
            if (depth > 0) --depth;
            localUsages.clear();
            break;
          case kCollection:
            if (depth == 0) {
              Collection collection;
              const std::uint32_t usage =
                  localUsages.empty() ? globals.usagePage << 16 : localUsages.front();
              collection.usagePage = static_cast<std::uint16_t>(usage >> 16);
              collection.usage = static_cast<std::uint16_t>(usage);
              collections.push_back(std::move(collection));
              current = collections.size() - 1;
            }
            ++depth;  // bounded by the descriptor's length
            localUsages.clear();
            break;
          case kInput:
          case kOutput:
          case kFeature:
            if (current) {
              Collection& collection = collections[*current];
              auto& totals = item->tag == kInput    ? collection.inputBits
                             : item->tag == kOutput ? collection.outputBits
                                                    : collection.featureBits;
              addBits(totals, globals.reportID,
                      saturatingBits(globals.reportSize, globals.reportCount));
            }
            localUsages.clear();
            break;
          default:
            break;
        }
        break;
      case HIDItem::Type::global:
        switch (item->tag) {
          case kUsagePage:
            globals.usagePage = item->value;
            break;
          case kReportSize:
            globals.reportSize = item->value;
            break;
          case kReportID:
            globals.reportID = static_cast<std::uint8_t>(item->value);
            break;
          case kReportCount:
            globals.reportCount = item->value;
            break;
          case kPush:
            stack.push_back(globals);  // one entry per byte at most
            break;
          case kPop:
            if (!stack.empty()) {
              globals = stack.back();
              stack.pop_back();
            }
            break;
          default:
            break;
        }
        break;
      case HIDItem::Type::local:
        if (item->tag == kUsage) localUsages.push_back(item->extendedUsage(globals.usagePage));
        break;
      case HIDItem::Type::reserved:
        break;
    }
  }
}

std::optional<HIDReportLayout::Collection> HIDReportLayout::collection(
    std::uint16_t usagePage) const {
  for (const auto& collection : collections) {
    if (collection.usagePage == usagePage) return collection;
  }
  return std::nullopt;
}

std::vector<HIDCollectionSummary> HIDReportLayout::summaries() const {
  std::vector<HIDCollectionSummary> result;
  result.reserve(collections.size());
  for (const auto& collection : collections) result.push_back(collectionSummary(collection));
  return result;
}

HIDCollectionSummary collectionSummary(const HIDReportLayout::Collection& collection) {
  return HIDCollectionSummary{HIDUsage{collection.usagePage, collection.usage},
                              reportSizes(collection.inputBits), reportSizes(collection.outputBits),
                              reportSizes(collection.featureBits)};
}

}  // namespace orvane
