#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "OrvaneCore/Support/CaseAccess.hpp"

namespace orvane {

// A decoded status reply of the vendor protocol.
struct DeviceStatusBlock {
  // How the keyboard is connected. The wireless and unknown cases keep the
  // status word as read.
  struct ConnectionMode : CaseAccess<ConnectionMode> {
    struct Wireless {
      std::uint16_t word = 0;
      friend bool operator==(const Wireless&, const Wireless&) = default;
    };
    struct Unknown {
      std::uint16_t word = 0;
      friend bool operator==(const Unknown&, const Unknown&) = default;
    };
    struct Wired {
      friend bool operator==(const Wired&, const Wired&) = default;
    };

    using Case = std::variant<Wireless, Unknown, Wired>;
    Case value;

    static ConnectionMode wireless(std::uint16_t word) { return of(Wireless{word}); }
    static ConnectionMode unknown(std::uint16_t word) { return of(Unknown{word}); }
    static ConnectionMode wired() { return of(Wired{}); }

    friend bool operator==(const ConnectionMode&, const ConnectionMode&) = default;
  };

  // The first two payload bytes, little-endian (0xAA, 0x55).
  static constexpr std::uint16_t magic = 0x55AA;

  std::uint16_t vendorID = 0;   // as the keyboard firmware reports it
  std::uint16_t productID = 0;  // as the keyboard firmware reports it
  ConnectionMode mode = ConnectionMode::wired();
  std::vector<std::uint8_t> raw;  // the payload exactly as received

  // Needs at least 12 bytes starting with the magic; bytes 4-5 and 6-7 are the
  // IDs and 10-11 the connection word (1 wired, 2 or 7 wireless), all
  // little-endian. Throws OrvaneError::malformedReply.
  static DeviceStatusBlock decode(std::span<const std::uint8_t> payload);

  friend bool operator==(const DeviceStatusBlock&, const DeviceStatusBlock&) = default;
};

}  // namespace orvane
