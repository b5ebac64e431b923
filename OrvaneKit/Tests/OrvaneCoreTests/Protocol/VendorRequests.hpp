#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace orvane::testing::vendor {

// The command bytes of the vendor protocol as they go over the wire, spelled
// out rather than taken from VendorCommand so that a wrong value there shows.
inline constexpr std::uint8_t kBegin = 0x01;
inline constexpr std::uint8_t kEnd = 0x02;
inline constexpr std::uint8_t kRead = 0x05;
inline constexpr std::uint8_t kWrite = 0x06;
inline constexpr std::uint8_t kBattery = 0x1A;
inline constexpr std::uint8_t kStatus = 0x1D;

// The command bytes of a sequence of requests, in the order sent.
using Commands = std::vector<std::uint8_t>;

// Reading a three-profile configuration: the active byte and two requests per block.
inline const Commands kReadConfiguration(7, kRead);

inline Commands concat(std::initializer_list<Commands> parts) {
  Commands out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace orvane::testing::vendor
