#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"

namespace orvane {

// The byte layout of a Telink USB OTA update interface for one report ID and
// one output report length: builds the reports and recognises the replies;
// sends and receives nothing itself.
//
// Only checkReportLength() makes one, so every value has room for the
// largest report it builds.
class TelinkOTAProtocol {
 public:
  using Report = std::vector<std::uint8_t>;

  // Every data report, in order, and last the end command, with the share of
  // the image carried so far after each.
  struct TransferReports {
    std::vector<Report> reports;
    std::vector<int> percents;
  };

  static constexpr int kPacketSize = 20;
  static constexpr int kPacketDataSize = 16;

  // Throws OrvaneError::incompatibleFirmware with reportTooShort when the
  // report length is below 24 (report ID 7) or 64 (any other report ID).
  static TelinkOTAProtocol checkReportLength(std::uint8_t reportID, int reportLength);

  static int leastReportLength(std::uint8_t reportID) noexcept;
  static int packetsPerReport(std::uint8_t reportID) noexcept;

  std::uint8_t reportID() const noexcept { return reportID_; }
  int reportLength() const noexcept { return reportLength_; }

  // reportLength() bytes of 0xFF whose first three are kind, 0x00, 0x00; a
  // report is the report ID followed by the frame's first reportLength() - 1
  // bytes.
  std::vector<std::uint8_t> frame(std::uint8_t kind) const;

  Report versionQuery() const;
  Report startCommand() const;

  // For an image of at least one byte and fewer than 0xFFFF0 (so that packet
  // indices fit 16 bits; validateTelink() guarantees both). An empty image
  // gives no reports.
  TransferReports transferReports(std::span<const std::uint8_t> firmware) const;

  // The firmware version and CRC of a version reply for this report ID, or
  // none for any other report.
  std::optional<DeviceFirmwareStatus> parseVersion(std::span<const std::uint8_t> report) const;

  // The status byte of an OTA result for this report ID (0 means success), or
  // none for any other report.
  std::optional<std::uint8_t> parseResult(std::span<const std::uint8_t> report) const;

  friend bool operator==(const TelinkOTAProtocol&, const TelinkOTAProtocol&) = default;

 private:
  TelinkOTAProtocol(std::uint8_t reportID, int reportLength)
      : reportID_(reportID), reportLength_(reportLength) {}

  Report report(std::uint8_t kind, std::span<const std::uint8_t> payload) const;

  std::uint8_t reportID_;
  int reportLength_;
};

}  // namespace orvane
