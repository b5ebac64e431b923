#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "OrvaneCore/Support/CaseAccess.hpp"

namespace orvane {

// The charging state of a battery reply. An unrecognised state byte is kept.
struct BatteryCharging : CaseAccess<BatteryCharging> {
  struct Other {
    std::uint8_t state = 0;
    friend bool operator==(const Other&, const Other&) = default;
  };
  struct NotCharging {
    friend bool operator==(const NotCharging&, const NotCharging&) = default;
  };
  struct Charging {
    friend bool operator==(const Charging&, const Charging&) = default;
  };

  using Case = std::variant<Other, NotCharging, Charging>;
  Case value;

  static BatteryCharging other(std::uint8_t state) { return of(Other{state}); }
  static BatteryCharging notCharging() { return of(NotCharging{}); }
  static BatteryCharging charging() { return of(Charging{}); }

  friend bool operator==(const BatteryCharging&, const BatteryCharging&) = default;
};

// A decoded battery reply of the vendor protocol.
struct BatteryStatus {
  using Charging = BatteryCharging;

  int percent = 0;  // 0-100
  Charging charging = Charging::notCharging();
  std::vector<std::uint8_t> raw;  // the payload exactly as received

  // Byte 0 is the charge level (capped at 100), byte 1 the charging state;
  // later bytes stay in `raw` uninterpreted. Throws OrvaneError::malformedReply
  // "battery reply too short (N)" for fewer than two bytes.
  static BatteryStatus decode(std::span<const std::uint8_t> payload);

  friend bool operator==(const BatteryStatus&, const BatteryStatus&) = default;
};

}  // namespace orvane
