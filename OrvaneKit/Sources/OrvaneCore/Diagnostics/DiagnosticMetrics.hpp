#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// The optional counters of an event; every field is absent unless set. Build
// with designated initialisers, e.g. DiagnosticMetrics{.count = 1}. The
// summary fields (sampleDivisor, windowNs, minNs, maxNs, sumNs, buckets) are
// assigned by whoever summarises.
struct DiagnosticMetrics {
  std::optional<std::uint64_t> sampleDivisor{};
  std::optional<std::uint64_t> durationNs{};  // set by the port on every finished event
  std::optional<std::uint64_t> count{};
  std::optional<std::uint64_t> bytes{};
  std::optional<std::uint64_t> dropped{};
  std::optional<std::uint64_t> peak{};
  std::optional<std::uint8_t> command{};  // a vendor command byte
  std::optional<std::uint64_t> offset{};
  std::optional<std::uint64_t> length{};
  std::optional<std::uint16_t> usagePage{};
  std::optional<std::uint8_t> reportID{};  // coded as "reportId"
  std::optional<std::int64_t> profile{};
  std::optional<std::int64_t> statusCode{};
  std::optional<std::uint64_t> windowNs{};
  std::optional<std::uint64_t> minNs{};
  std::optional<std::uint64_t> maxNs{};
  std::optional<std::uint64_t> sumNs{};
  std::optional<std::vector<std::uint64_t>> buckets{};

  // True when every field is absent.
  bool isEmpty() const { return *this == DiagnosticMetrics{}; }

  friend bool operator==(const DiagnosticMetrics&, const DiagnosticMetrics&) = default;
};

// Only the present fields are written; decoding leaves missing keys absent.
void to_json(Json& json, const DiagnosticMetrics& value);
void from_json(const Json& json, DiagnosticMetrics& value);

}  // namespace orvane
