#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "OrvaneCore/Protocol/VendorCommand.hpp"

namespace orvane {

// The report layout of the vendor protocol: builds requests and decides
// whether a reply answers one and what it carries. Pure functions, no
// instances, no input or output.
//
// Request (64 bytes, unlisted bytes 0):
//   0 report ID | 1-2 sum of bytes 3-63, LE | 3 command | 4 length |
//   5-6 offset, LE | 7 marker (0x55 for writeConfig) | 8-63 payload
// Reply (at least 8 bytes): 0 report ID | 3-6 echo of the request's bytes 3-6 |
//   7 status (0xFE, 0xFF: rejected) | 8... payload
struct VendorPacket {
  using Report = std::vector<std::uint8_t>;

  static constexpr std::size_t reportLength = 64;
  static constexpr std::size_t payloadOffset = 8;
  // Where a request and its reply carry the command.
  static constexpr std::size_t commandOffset = 3;
  static constexpr std::size_t maxPayload = reportLength - payloadOffset;  // 56
  static constexpr std::uint8_t writeMarker = 0x55;
  static constexpr int maxOffset = 0xFFFF;

  VendorPacket() = delete;

  // A request for `length` bytes (1-56) at `offset` (0-0xFFFF) without payload.
  // Limits outside these are a caller's fault: std::invalid_argument, never a
  // malformed report.
  static Report request(VendorCommand command, int length, int offset, std::uint8_t reportID);

  // A writeConfig request carrying `payload` (1-56 bytes) at `offset`
  // (0-0xFFFF); the same limits as request().
  static Report write(std::span<const std::uint8_t> payload, int offset, std::uint8_t reportID);

  // A request with only the report ID, the command and the checksum: for
  // commands without arguments such as beginConfig and endConfig.
  static Report command(VendorCommand command, std::uint8_t reportID);

  // The 16-bit sum of bytes 3-63 of a request as built here.
  static std::uint16_t checksum(std::span<const std::uint8_t> request);

  // Whether `reply` answers `request`: at least 8 bytes, the same report ID
  // and bytes 3-6 echoed. The reply's checksum is not examined.
  static bool matches(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> request);

  // Throws OrvaneError::malformedReply("回复与请求不匹配") when the reply does
  // not match, OrvaneError::deviceRejected(command, status) when its status
  // byte is 0xFE or 0xFF.
  static void validate(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> request);

  // The data of a read reply: validates, then the first `length` (request
  // byte 4) bytes from byte 8. Throws OrvaneError::malformedReply("回复长度不足")
  // for a reply too short to hold them.
  static std::vector<std::uint8_t> payload(std::span<const std::uint8_t> reply,
                                           std::span<const std::uint8_t> request);
};

}  // namespace orvane
