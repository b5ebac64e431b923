#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "OrvaneCore/Domain/KeyboardSummary.hpp"

namespace orvane {

// The top-level collections of a HID report descriptor with the total size in
// bits of their input, output and feature reports per report ID (0 when the
// descriptor names none). Pure: whatever the bytes hold, the walk ends with a
// possibly empty list and never reads outside them. Its state grows at most
// linearly with the descriptor, so hostile sizes cost no memory.
struct HIDReportLayout {
  struct Collection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Totals saturate at the largest 64-bit value instead of wrapping.
    std::map<std::uint8_t, std::int64_t> inputBits;
    std::map<std::uint8_t, std::int64_t> outputBits;
    std::map<std::uint8_t, std::int64_t> featureBits;

    friend bool operator==(const Collection&, const Collection&) = default;
  };

  // In the order their Collection items appear at nesting depth 0.
  std::vector<Collection> collections;

  HIDReportLayout() = default;
  explicit HIDReportLayout(std::span<const std::uint8_t> descriptor);

  // The first collection on the page, if any.
  std::optional<Collection> collection(std::uint16_t usagePage) const;

  // Every collection turned into its summary, in order.
  std::vector<HIDCollectionSummary> summaries() const;

  friend bool operator==(const HIDReportLayout&, const HIDReportLayout&) = default;
};

// The collection's usage and report sizes in bytes: the bits rounded up to
// whole bytes, plus the report-ID byte for every ID but 0. A size too large
// for an int is given as the largest int, so callers must still bound the
// buffers they allocate from it.
HIDCollectionSummary collectionSummary(const HIDReportLayout::Collection& collection);

}  // namespace orvane
