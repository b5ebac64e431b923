#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "OrvaneCore/HID/HIDItemReader.hpp"

namespace orvane {

// Walks the short items of a report descriptor (HIDItemReader) and keeps what
// the items before a main item say about it: the global items in force, with
// Push and Pop, and the local items since the caller last let them go. Hands
// out the main items only; whoever reads the descriptor decides what each
// one means. Pure and bounded: the Push stack and the usage list grow by at
// most one entry per item, so hostile descriptors cost no more memory than
// their length.
class HIDDescriptorWalk {
 public:
  enum MainTag : std::uint8_t {
    kInput = 8,
    kOutput = 9,
    kCollection = 10,
    kFeature = 11,
    kEndCollection = 12
  };

  struct Globals {
    std::uint32_t usagePage = 0;
    std::int64_t logicalMin = 0;
    std::int64_t logicalMax = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportID = 0;
  };

  struct Locals {
    std::vector<std::uint32_t> usages;  // extended usages (page << 16 | usage)
    std::optional<std::uint32_t> usageMin;
    std::optional<std::uint32_t> usageMax;
  };

  explicit HIDDescriptorWalk(std::span<const std::uint8_t> descriptor) : reader_(descriptor) {}

  // The next main item, the global and local items before it applied; nothing
  // once the descriptor is over.
  std::optional<HIDItem> nextMainItem();

  const Globals& globals() const { return globals_; }
  // Whether a Report ID item was seen so far: reports then begin with their ID.
  bool usesReportIDs() const { return usesReportIDs_; }

  // The local items gathered so far, which then start afresh for the next
  // main item.
  Locals takeLocals();
  void clearLocals() { locals_ = Locals{}; }

  // `bits` plus the report size times the report count in force: where the
  // next field starts after one of this many elements, or the total after it.
  // Saturates at the largest value instead of wrapping, so that a hostile
  // size never lands on real bits. `bits` is not negative.
  std::int64_t bitsAfterField(std::int64_t bits) const;

 private:
  void applyGlobal(const HIDItem& item);
  void applyLocal(const HIDItem& item);

  HIDItemReader reader_;
  Globals globals_;
  std::vector<Globals> pushed_;
  Locals locals_;
  bool usesReportIDs_ = false;
};

}  // namespace orvane
