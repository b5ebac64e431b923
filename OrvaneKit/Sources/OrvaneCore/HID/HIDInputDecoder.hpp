#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <unordered_set>
#include <vector>

#include "OrvaneCore/Domain/HIDUsage.hpp"

namespace orvane {

// Reads a keyboard interface's report descriptor once and turns each of its
// input reports into the set of keys held down in it: the fields of the
// Keyboard/Keypad page (0x07) and the Consumer page (0x0C) are kept, every
// other field only takes its bits. Pure and bounded: a report is read only
// after all of its fields were found to lie inside it, usage ranges are never
// expanded, and nothing is allocated per declared bit.
struct HIDInputDecoder {
  struct Field {
    std::uint8_t reportID = 0;          // 0 when the descriptor names no report IDs
    std::int64_t bitOffset = 0;         // first bit after the report-ID byte, LSB first
    std::int64_t size = 0;              // bits per element, 1…32
    std::int64_t count = 0;             // number of elements
    bool isArray = false;               // elements hold indices into the usages
    std::uint16_t usagePage = 0;        // page of the field's first usage
    std::vector<std::uint32_t> usages;  // extended usages (page << 16 | usage)
    std::uint32_t usageMin = 0;         // extended; 0 when not declared
    std::uint32_t usageMax = 0;
    std::int64_t logicalMin = 0;
    std::int64_t logicalMax = 0;

    friend bool operator==(const Field&, const Field&) = default;
  };

  struct DecodedReport {
    std::uint8_t reportID = 0;
    std::unordered_set<HIDUsage> pressed;

    friend bool operator==(const DecodedReport&, const DecodedReport&) = default;
  };

  std::vector<Field> fields;   // descriptor order
  bool usesReportIDs = false;  // input reports then begin with their ID

  HIDInputDecoder() = default;
  // Never fails: a descriptor without key fields decodes nothing.
  explicit HIDInputDecoder(std::span<const std::uint8_t> descriptor);

  // The keys held in one input report (report-ID byte first when the
  // descriptor uses IDs), or nothing when the report is not a key report of
  // this interface or is too short for its fields.
  std::optional<DecodedReport> decode(std::span<const std::uint8_t> report) const;

  // The report IDs of the kept fields.
  std::set<std::uint8_t> reportIDs() const;

  friend bool operator==(const HIDInputDecoder&, const HIDInputDecoder&) = default;
};

}  // namespace orvane
