/*
 * Helpers for the simulation tests that build and exchange vendor reports. makeHub builds a hub
 * with diagnostics disabled, and openVendor opens a channel on that hub's vendor usage page.
 * vendorRequest builds a checksummed request, roundTrip sends it and takes the reply, and slice
 * cuts out fields to compare. The expected order is makeHub, then openVendor on that same hub,
 * then roundTrip.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/Protocol/VendorPacket.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane::testing {

using Bytes = std::vector<std::uint8_t>;

inline std::shared_ptr<SimulatedKeyboardHub> makeHub(SimulatedKeyboardScenario scenario = {}) {
  return SimulatedKeyboardHub::make(std::move(scenario), Diagnostics::disabled());
}

inline std::shared_ptr<HIDReportChannel> openVendor(SimulatedKeyboardHub& hub,
                                                    std::optional<KeyboardID> id = std::nullopt) {
  // An absent id falls back to hub.deviceID(), so a channel opens without naming a keyboard.
  return hub.openChannel(id.value_or(hub.deviceID()), SimulatedKeyboardHub::vendorUsagePage, 4, {});
}

// Sends one report and takes its one reply.
inline Bytes roundTrip(HIDReportChannel& channel, const Bytes& report) {
  channel.send(report);
  // Waits at most two seconds. An empty optional becomes a runtime_error, so a test fails at once
  // instead of reading an empty report.
  auto reply = channel.receive(std::chrono::seconds(2), {});
  if (!reply) throw std::runtime_error("no reply");
  return *reply;
}

// A vendor request with the given bytes 3-7 and payload, checksummed.
inline Bytes vendorRequest(std::uint8_t command, std::uint8_t length, std::uint16_t offset,
                           std::uint8_t marker = 0, const Bytes& payload = {},
                           std::size_t size = 64) {
  // The report is zero-filled, so unused payload bytes enter the checksum as zeros.
  Bytes request(size, 0);
  request[0] = 4;
  request[3] = command;
  request[4] = length;
  // The offset goes in little-endian: 0x1234 gives byte 5 = 0x34 and byte 6 = 0x12.
  request[5] = static_cast<std::uint8_t>(offset);
  request[6] = static_cast<std::uint8_t>(offset >> 8);
  request[7] = marker;
  // Payload bytes start at index 8, and any that would pass size are dropped without error.
  for (std::size_t i = 0; i < payload.size() && 8 + i < size; ++i) request[8 + i] = payload[i];
  std::uint32_t sum = 0;
  // The sum covers everything after the checksum field. It is kept in 32 bits, and a 64-byte
  // report totals at most 61 × 255 = 15555.
  for (std::size_t i = 3; i < size; ++i) sum += request[i];
  // The low 16 bits go in little-endian. Command 1 and length 2 with the rest zero give sum 3:
  // byte 1 = 3, byte 2 = 0.
  request[1] = static_cast<std::uint8_t>(sum);
  request[2] = static_cast<std::uint8_t>(sum >> 8);
  return request;
}

// There is no bounds check, so offset + count must not exceed bytes.size().
inline Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t count) {
  return Bytes(bytes.begin() + offset, bytes.begin() + offset + count);
}

}  // namespace orvane::testing
