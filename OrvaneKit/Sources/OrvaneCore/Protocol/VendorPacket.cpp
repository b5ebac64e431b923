/*
 * Builds the 64-byte vendor requests and checks the replies that answer them. request(), write()
 * and command() each start from header(), which zeroes the report and lays out the report ID,
 * command, length and little-endian offset. Each then ends with seal(), which stores the checksum
 * in bytes 1-2. On the reply side payload() calls validate(), which calls matches() first, so a
 * reply is checked for its echo, then its status, then its length.
 */
#include "OrvaneCore/Protocol/VendorPacket.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

namespace {

constexpr std::size_t kReportIDByte = 0;
constexpr std::size_t kChecksumByte = 1;
constexpr std::size_t kCommandByte = VendorPacket::commandOffset;
constexpr std::size_t kLengthByte = 4;
constexpr std::size_t kOffsetByte = 5;
// The same index serves two roles: the write marker in a request and the status in a reply.
constexpr std::size_t kMarkerByte = 7;
constexpr std::size_t kStatusByte = 7;
constexpr std::size_t kEchoLength = 4;  // command, length, offset low, offset high
constexpr std::uint8_t kFirstRejectingStatus = 0xFE;

// Runs before header(), so an out-of-range int is never narrowed into the one-byte length or
// two-byte offset fields.
void requireLimits(int length, int offset) {
  if (length < 1 || static_cast<std::size_t>(length) > VendorPacket::maxPayload) {
    throw std::invalid_argument("vendor request length " + std::to_string(length) +
                                " outside 1-56");
  }
  if (offset < 0 || offset > VendorPacket::maxOffset) {
    throw std::invalid_argument("vendor request offset " + std::to_string(offset) +
                                " outside 0-0xFFFF");
  }
}

VendorPacket::Report header(VendorCommand command, int length, int offset, std::uint8_t reportID) {
  VendorPacket::Report report(VendorPacket::reportLength, 0);
  report[kReportIDByte] = reportID;
  report[kCommandByte] = rawValue(command);
  report[kLengthByte] = static_cast<std::uint8_t>(length);
  // Little-endian split: offset 0x1234 puts 0x34 in byte 5 and 0x12 in byte 6.
  report[kOffsetByte] = static_cast<std::uint8_t>(offset & 0xFF);
  report[kOffsetByte + 1] = static_cast<std::uint8_t>((offset >> 8) & 0xFF);
  return report;
}

// Must run last, after every other byte is set; bytes 1-2 lie outside the summed range, so writing
// them does not change the sum.
void seal(VendorPacket::Report& report) {
  const std::uint16_t sum = VendorPacket::checksum(report);
  report[kChecksumByte] = static_cast<std::uint8_t>(sum & 0xFF);
  report[kChecksumByte + 1] = static_cast<std::uint8_t>(sum >> 8);
}

}  // namespace

VendorPacket::Report VendorPacket::request(VendorCommand command, int length, int offset,
                                           std::uint8_t reportID) {
  requireLimits(length, offset);
  Report report = header(command, length, offset, reportID);
  seal(report);
  return report;
}

VendorPacket::Report VendorPacket::write(std::span<const std::uint8_t> payload, int offset,
                                         std::uint8_t reportID) {
  // The size is checked before it is narrowed to int.
  const int length = payload.size() > maxPayload ? static_cast<int>(maxPayload) + 1
                                                 : static_cast<int>(payload.size());
  // An oversized payload arrives here as 57, so this throws before std::copy could run past the
  // 64-byte report; an empty payload gives 0 and throws too.
  requireLimits(length, offset);
  Report report = header(VendorCommand::writeConfig, length, offset, reportID);
  report[kMarkerByte] = writeMarker;
  std::copy(payload.begin(), payload.end(), report.begin() + payloadOffset);
  seal(report);
  return report;
}

VendorPacket::Report VendorPacket::command(VendorCommand command, std::uint8_t reportID) {
  // Length and offset 0 bypass requireLimits, which would reject a length of 0.
  Report report = header(command, 0, 0, reportID);
  seal(report);
  return report;
}

std::uint16_t VendorPacket::checksum(std::span<const std::uint8_t> request) {
  // At most 61 × 255 = 15,555: never overflows 16 bits.
  std::uint32_t sum = 0;
  const std::size_t end = std::min(request.size(), reportLength);
  // Starts at the command byte, so the report ID and the checksum bytes are never summed; a span
  // shorter than 64 is summed only as far as it goes.
  for (std::size_t i = kCommandByte; i < end; ++i) sum += request[i];
  return static_cast<std::uint16_t>(sum);
}

bool VendorPacket::matches(std::span<const std::uint8_t> reply,
                           std::span<const std::uint8_t> request) {
  // Both size checks come first because bytes 3-6 of each span are read below, and validate() and
  // payload() rely on at least 8 bytes.
  if (reply.size() < payloadOffset || request.size() < payloadOffset) return false;
  if (reply[kReportIDByte] != request[kReportIDByte]) return false;
  // Bytes 3-6 are command, length and offset, so a reply to a read of 56 bytes at 0x0038 must echo
  // the command, then 0x38, 0x38, 0x00.
  return std::equal(reply.begin() + kCommandByte, reply.begin() + kCommandByte + kEchoLength,
                    request.begin() + kCommandByte);
}

void VendorPacket::validate(std::span<const std::uint8_t> reply,
                            std::span<const std::uint8_t> request) {
  if (!matches(reply, request)) throw OrvaneError::malformedReply("回复与请求不匹配");
  if (reply[kStatusByte] >= kFirstRejectingStatus) {
    throw OrvaneError::deviceRejected(request[kCommandByte], reply[kStatusByte]);
  }
}

std::vector<std::uint8_t> VendorPacket::payload(std::span<const std::uint8_t> reply,
                                                std::span<const std::uint8_t> request) {
  validate(reply, request);
  const std::size_t length = request[kLengthByte];
  // validate() already guaranteed at least 8 bytes, so the subtraction cannot wrap; a 64-byte
  // reply leaves room for up to 56.
  if (reply.size() - payloadOffset < length) throw OrvaneError::malformedReply("回复长度不足");
  return std::vector<std::uint8_t>(reply.begin() + payloadOffset,
                                   reply.begin() + payloadOffset + length);
}

}  // namespace orvane
