/*
 * Walks the descriptor's main items while tracking collection depth. A Collection item at depth 0
 * opens a new entry, named by its first local usage or else by the page in force alone. Nested
 * collections open no entry, so their Input, Output and Feature items add their bits to the
 * enclosing top-level entry, under the report ID in force. Items before the first top-level
 * collection are counted nowhere. summaries and collectionSummary turn the bit totals into byte
 * sizes.
 */
#include "OrvaneCore/HID/HIDReportLayout.hpp"

#include <limits>

#include "OrvaneCore/HID/HIDDescriptorWalk.hpp"

namespace orvane {

namespace {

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
  using Walk = HIDDescriptorWalk;
  std::size_t depth = 0;
  std::optional<std::size_t> current;

  Walk walk(descriptor);
  while (const auto item = walk.nextMainItem()) {
    switch (item->tag) {
      case Walk::kEndCollection:
        // An End Collection with no open collection leaves the depth at 0 instead of wrapping the
        // unsigned counter.
        if (depth > 0) --depth;
        // Locals apply to one main item only, so they are dropped here as well.
        walk.clearLocals();
        break;
      case Walk::kCollection: {
        const auto usages = walk.takeLocals().usages;
        if (depth == 0) {
          Collection collection;
          const std::uint32_t usage =
              usages.empty() ? walk.globals().usagePage << 16 : usages.front();
          collection.usagePage = static_cast<std::uint16_t>(usage >> 16);
          collection.usage = static_cast<std::uint16_t>(usage);
          collections.push_back(std::move(collection));
          // Held as an index rather than a reference, because later push_back calls may move the
          // vector's elements.
          current = collections.size() - 1;
        }
        ++depth;  // bounded by the descriptor's length
        break;
      }
      case Walk::kInput:
      case Walk::kOutput:
      case Walk::kFeature:
        if (current) {
          Collection& collection = collections[*current];
          auto& totals = item->tag == Walk::kInput    ? collection.inputBits
                         : item->tag == Walk::kOutput ? collection.outputBits
                                                      : collection.featureBits;
          // The first item of a report ID creates its total at 0.
          std::int64_t& total = totals[walk.globals().reportID];
          // bitsAfterField adds this item's bits to the running total for its report ID.
          total = walk.bitsAfterField(total);
        }
        walk.clearLocals();
        break;
      default:
        break;
    }
  }
}

std::optional<HIDReportLayout::Collection> HIDReportLayout::collection(
    std::uint16_t usagePage) const {
  for (const auto& collection : collections) {
    // Returns a copy of the first match in descriptor order.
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
