/*
 * Builds fixed-length OTA reports from one frame template and recognises the device's two replies
 * by their leading bytes. Each outgoing report holds the report ID, a kind byte, the payload
 * length, a zero and the payload, then 0xFF padding. transferReports() cuts the image into 20-byte
 * packets and packs one or three of them into each data report. Each packet holds a 16-bit index,
 * 16 data bytes and a CRC-16.
 */
#include "OrvaneCore/Firmware/TelinkOTAProtocol.hpp"

#include <algorithm>
#include <array>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Support/LittleEndian.hpp"

namespace orvane {

namespace {

constexpr std::uint8_t kKindVersion = 0x01;
constexpr std::uint8_t kKindOTA = 0x02;
constexpr std::uint8_t kSmallReportID = 7;

void putLittleEndian16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

bool startsWith(std::span<const std::uint8_t> report, std::initializer_list<std::uint8_t> head) {
  return report.size() >= head.size() && std::equal(head.begin(), head.end(), report.begin());
}

}  // namespace

int TelinkOTAProtocol::leastReportLength(std::uint8_t reportID) noexcept {
  // Report ID 7 carries one packet, so it needs 4 header bytes + 20 = 24. Every other ID carries
  // three packets: 4 + 60 = 64.
  return reportID == kSmallReportID ? 24 : 64;
}

int TelinkOTAProtocol::packetsPerReport(std::uint8_t reportID) noexcept {
  return reportID == kSmallReportID ? 1 : 3;
}

TelinkOTAProtocol TelinkOTAProtocol::checkReportLength(std::uint8_t reportID, int reportLength) {
  int required = leastReportLength(reportID);
  if (reportLength < required)
    throw OrvaneError::incompatibleFirmware(
        {FirmwareIncompatibility::reportTooShort(reportLength, required)});
  return TelinkOTAProtocol(reportID, reportLength);
}

std::vector<std::uint8_t> TelinkOTAProtocol::frame(std::uint8_t kind) const {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(reportLength_), 0xFF);
  frame[0] = kind;
  frame[1] = 0x00;
  frame[2] = 0x00;
  return frame;
}

TelinkOTAProtocol::Report TelinkOTAProtocol::report(std::uint8_t kind,
                                                    std::span<const std::uint8_t> payload) const {
  // checkReportLength() leaves room for byte 3 plus the largest payload: 60
  // packet bytes (or 20 for report ID 7), and the end command's 6.
  auto body = frame(kind);
  Report report;
  report.reserve(body.size());
  report.push_back(reportID_);
  // Dropping the frame's last byte makes room for the leading report ID, so the report is exactly
  // reportLength() bytes long. Byte 2 then holds the payload length, and the payload starts at
  // byte 4.
  report.insert(report.end(), body.begin(), body.end() - 1);
  report[2] = static_cast<std::uint8_t>(payload.size());
  std::copy(payload.begin(), payload.end(), report.begin() + 4);
  return report;
}

TelinkOTAProtocol::Report TelinkOTAProtocol::versionQuery() const {
  return report(kKindVersion, {});
}

TelinkOTAProtocol::Report TelinkOTAProtocol::startCommand() const {
  constexpr std::array<std::uint8_t, 2> payload{0x01, 0xFF};
  return report(kKindOTA, payload);
}

TelinkOTAProtocol::TransferReports TelinkOTAProtocol::transferReports(
    std::span<const std::uint8_t> firmware) const {
  TransferReports result;
  const std::size_t length = firmware.size();
  if (length == 0) return result;

  // For example, a 100-byte image gives 7 packets. At three packets per report that makes 3 data
  // reports, and the last one holds a single packet.
  const std::size_t packetCount = (length + kPacketDataSize - 1) / kPacketDataSize;
  const std::size_t perReport = static_cast<std::size_t>(packetsPerReport(reportID_));
  const std::size_t reportCount = (packetCount + perReport - 1) / perReport;
  result.reports.reserve(reportCount + 1);
  result.percents.reserve(reportCount + 1);

  std::vector<std::uint8_t> payload;
  payload.reserve(perReport * kPacketSize);
  std::size_t packet = 0;
  while (packet < packetCount) {
    payload.clear();
    for (std::size_t slot = 0; slot < perReport && packet < packetCount; ++slot, ++packet) {
      std::array<std::uint8_t, kPacketSize> bytes;
      bytes.fill(0xFF);  // pads the last, partial chunk
      putLittleEndian16(bytes.data(), static_cast<std::uint16_t>(packet));
      std::size_t offset = packet * kPacketDataSize;
      std::size_t count = std::min<std::size_t>(kPacketDataSize, length - offset);
      std::copy_n(firmware.begin() + static_cast<std::ptrdiff_t>(offset), count, bytes.begin() + 2);
      // The CRC-16 covers bytes 0 to 17, the index and the data, and is stored little-endian in
      // bytes 18 and 19.
      putLittleEndian16(bytes.data() + 18, Checksums::crc16(std::span(bytes).first(18)));
      payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    result.reports.push_back(report(kKindOTA, payload));
    // Counts whole packets, so the padded last packet can push the figure past 100, hence the cap.
    // For a 100-byte image the percents are 48, 96, then 112 capped to 100.
    std::uint64_t carried = static_cast<std::uint64_t>(packet) * kPacketDataSize * 100;
    result.percents.push_back(static_cast<int>(std::min<std::uint64_t>(carried / length, 100)));
  }

  // The end command carries the last packet index and its 16-bit two's-complement negation. For 7
  // packets these are 6 and 0xFFFA.
  const auto last = static_cast<std::uint16_t>(packetCount - 1);
  const auto negation = static_cast<std::uint16_t>(0x10000 - last);
  std::array<std::uint8_t, 6> end{0x02, 0xFF};
  putLittleEndian16(end.data() + 2, last);
  putLittleEndian16(end.data() + 4, negation);
  result.reports.push_back(report(kKindOTA, end));
  result.percents.push_back(100);
  return result;
}

std::optional<DeviceFirmwareStatus> TelinkOTAProtocol::parseVersion(
    std::span<const std::uint8_t> report) const {
  // A version reply must echo this report ID, kind 0x01 and payload length 8. The two 32-bit
  // little-endian values follow at bytes 4 and 8.
  if (report.size() < 12 || !startsWith(report, {reportID_, kKindVersion, 0x08, 0x00}))
    return std::nullopt;
  return DeviceFirmwareStatus{littleEndian32(report.subspan(4, 4)),
                              littleEndian32(report.subspan(8, 4))};
}

std::optional<std::uint8_t> TelinkOTAProtocol::parseResult(
    std::span<const std::uint8_t> report) const {
  // A result echoes kind 0x02 with payload length 3, then 0x06 and 0xFF, with the status byte at
  // index 6.
  if (report.size() < 7 || !startsWith(report, {reportID_, kKindOTA, 0x03, 0x00, 0x06, 0xFF}))
    return std::nullopt;
  return report[6];
}

}  // namespace orvane
