/*
 * Checks the Telink OTA report framing. The image is cut into 20-byte packets (a little-endian
 * index, 16 data bytes padded with 0xFF, then a CRC-16). After a 4-byte header these pack three to
 * a report, or one for report ID 7. A final end report follows, and each report carries a
 * percentage. The tests also cover the report length check, the command layouts, and parsing of
 * version and result replies. Helpers build the expected bytes independently of the protocol code.
 */
#include "OrvaneCore/Firmware/TelinkOTAProtocol.hpp"

#include <gtest/gtest.h>

#include <numeric>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"

namespace orvane::telink_ota_protocol_tests {

using Bytes = std::vector<std::uint8_t>;

namespace {

// Byte i holds (i + 1) mod 256, so misplaced or reordered data shows up as a mismatch.
Bytes image(std::size_t length) {
  Bytes out(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(i + 1);
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Fills to the length with 0xFF. A longer head would be cut to length.
Bytes padded(Bytes head, std::size_t length) {
  head.resize(length, 0xFF);
  return head;
}

// One 20-byte packet: index, 16 data bytes, CRC-16 of the 18 before.
Bytes packet(std::uint16_t index, Bytes data) {
  // Little-endian index, low byte first.
  Bytes out = {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
  data.resize(16, 0xFF);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the two index bytes plus the 16 data bytes and is appended low byte first.
  std::uint16_t crc = Checksums::crc16(out);
  out.push_back(static_cast<std::uint8_t>(crc));
  out.push_back(static_cast<std::uint8_t>(crc >> 8));
  return out;
}

// The end is clamped to the size, so a slice past the end just comes out shorter.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from + count, bytes.size())));
}

}  // namespace

TEST(TelinkOTAProtocol, ReportLengthCheck) {
  struct Case {
    std::uint8_t reportID;
    int length;
    int required;  // 0: accepted
  };
  // Report ID 7 needs at least 24 bytes. Every other ID, including 6, needs 64. -1 is refused and
  // longer reports are accepted.
  const std::vector<Case> cases = {
      {7, 23, 24}, {7, 24, 0}, {7, -1, 24}, {5, 63, 64},
      {5, 64, 0},  {5, 65, 0}, {0, 0, 64},  {6, 24, 64},
  };
  for (const auto& c : cases) {
    if (c.required == 0) {
      auto protocol = TelinkOTAProtocol::checkReportLength(c.reportID, c.length);
      EXPECT_EQ(protocol.reportID(), c.reportID);
      EXPECT_EQ(protocol.reportLength(), c.length);
      continue;
    }
    try {
      TelinkOTAProtocol::checkReportLength(c.reportID, c.length);
      ADD_FAILURE() << "accepted " << c.length;
    } catch (const OrvaneError& error) {
      // The error carries the given length and the minimum it fell short of.
      EXPECT_EQ(error, OrvaneError::incompatibleFirmware(
                           {FirmwareIncompatibility::reportTooShort(c.length, c.required)}));
    }
  }
}

TEST(TelinkOTAProtocol, CommandLayouts) {
  auto protocol = TelinkOTAProtocol::checkReportLength(5, 64);
  // The report ID leads each command, and the whole report is padded with 0xFF to the report
  // length. frame puts its own byte in place of the report ID.
  EXPECT_EQ(protocol.versionQuery(), padded({5, 0x01, 0x00, 0x00}, 64));
  EXPECT_EQ(protocol.startCommand(), padded({5, 0x02, 0x02, 0x00, 0x01, 0xFF}, 64));
  EXPECT_EQ(protocol.frame(0x02), padded({0x02, 0x00, 0x00}, 64));

  auto small = TelinkOTAProtocol::checkReportLength(7, 24);
  EXPECT_EQ(small.versionQuery(), padded({7, 0x01, 0x00, 0x00}, 24));
  EXPECT_EQ(small.startCommand(), padded({7, 0x02, 0x02, 0x00, 0x01, 0xFF}, 24));
}

TEST(TelinkOTAProtocol, ThirtyThreeByteImageWithThreePacketsPerReport) {
  auto protocol = TelinkOTAProtocol::checkReportLength(5, 64);
  Bytes firmware = image(33);
  auto transfer = protocol.transferReports(firmware);
  ASSERT_EQ(transfer.reports.size(), 2u);
  // 33 bytes make three packets (16, 16 and 1 byte). Their 60 bytes plus the 4-byte header fill
  // the 64-byte report exactly. The second report is the end report: the last index 2, then
  // 0xFFFE, which is 2 negated modulo 65536.
  EXPECT_EQ(transfer.reports[0], concat({{5, 0x02, 60, 0x00},
                                         packet(0, slice(firmware, 0, 16)),
                                         packet(1, slice(firmware, 16, 16)),
                                         packet(2, {33})}));
  EXPECT_EQ(transfer.reports[1],
            padded({5, 0x02, 0x06, 0x00, 0x02, 0xFF, 0x02, 0x00, 0xFE, 0xFF}, 64));
  // Both reports show 100 because all the data goes in the first one.
  EXPECT_EQ(transfer.percents, (std::vector<int>{100, 100}));
}

TEST(TelinkOTAProtocol, ThirtyTwoByteImageHasNoPaddingPacket) {
  auto protocol = TelinkOTAProtocol::checkReportLength(5, 65);
  Bytes firmware = image(32);
  auto transfer = protocol.transferReports(firmware);
  ASSERT_EQ(transfer.reports.size(), 2u);
  // 32 bytes fill exactly two packets, so the length byte is 40 and no packet of padding is added.
  // The spare 65th byte is 0xFF.
  EXPECT_EQ(transfer.reports[0], padded(concat({{5, 0x02, 40, 0x00},
                                                packet(0, slice(firmware, 0, 16)),
                                                packet(1, slice(firmware, 16, 16))}),
                                        65));
  EXPECT_EQ(transfer.reports[1],
            padded({5, 0x02, 0x06, 0x00, 0x02, 0xFF, 0x01, 0x00, 0xFF, 0xFF}, 65));
}

TEST(TelinkOTAProtocol, OnePacketPerReportForReportIDSeven) {
  auto protocol = TelinkOTAProtocol::checkReportLength(7, 24);
  Bytes firmware = image(4096);
  auto transfer = protocol.transferReports(firmware);
  // 4096 bytes make 256 packets, one per report, plus the end report: 257 in all.
  ASSERT_EQ(transfer.reports.size(), 257u);
  for (std::size_t j = 0; j < 256; ++j) {
    EXPECT_EQ(transfer.reports[j],
              concat({{7, 0x02, 20, 0x00},
                      packet(static_cast<std::uint16_t>(j), slice(firmware, 16 * j, 16))}))
        << j;
    // The percentage is bytes sent times 100 over the image length, rounded down. For j = 254 that
    // is 4080 × 100 / 4096, which gives 99.
    EXPECT_EQ(transfer.percents[j], static_cast<int>((j + 1) * 1600 / 4096)) << j;
  }
  EXPECT_EQ(transfer.percents[254], 99);
  EXPECT_EQ(transfer.percents[255], 100);
  EXPECT_EQ(transfer.reports[256],
            padded({7, 0x02, 0x06, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x01, 0xFF}, 24));
  EXPECT_EQ(transfer.percents[256], 100);
}

TEST(TelinkOTAProtocol, SinglePacketImage) {
  auto protocol = TelinkOTAProtocol::checkReportLength(5, 64);
  auto transfer = protocol.transferReports(Bytes{0xAB});
  ASSERT_EQ(transfer.reports.size(), 2u);
  EXPECT_EQ(transfer.reports[0], padded(concat({{5, 0x02, 20, 0x00}, packet(0, {0xAB})}), 64));
  // Index 0 negated is 0, so the last four fields are all zero.
  EXPECT_EQ(transfer.reports[1], padded({5, 0x02, 0x06, 0x00, 0x02, 0xFF, 0, 0, 0, 0}, 64));
  EXPECT_EQ(transfer.percents, (std::vector<int>{100, 100}));
}

TEST(TelinkOTAProtocol, EmptyImageGivesNoReports) {
  // An empty image gives no reports, not even an end report.
  auto transfer = TelinkOTAProtocol::checkReportLength(5, 64).transferReports({});
  EXPECT_TRUE(transfer.reports.empty());
  EXPECT_TRUE(transfer.percents.empty());
}

// Whatever the length, the packets carry the image in order, padded with
// 0xFF, and the percentages climb to 100 without passing it.
TEST(TelinkOTAProtocol, TransferReassemblesTheImage) {
  struct Case {
    std::uint8_t reportID;
    int reportLength;
    std::size_t imageLength;
  };
  // Lengths sit on and around the packet boundary (16 bytes) and the three-packet report boundary
  // (48 bytes), with report ID 7 and a wider report added.
  const std::vector<Case> cases = {{5, 64, 1},  {5, 64, 15},  {5, 64, 16},  {5, 64, 17},
                                   {5, 64, 47}, {5, 64, 48},  {5, 64, 49},  {5, 100, 1000},
                                   {7, 24, 17}, {7, 30, 999}, {3, 64, 5000}};
  for (const auto& c : cases) {
    auto protocol = TelinkOTAProtocol::checkReportLength(c.reportID, c.reportLength);
    Bytes firmware = image(c.imageLength);
    auto transfer = protocol.transferReports(firmware);
    // For example, 49 bytes give 4 packets, which make 2 data reports, and with the end report 3.
    const std::size_t packets = (c.imageLength + 15) / 16;
    const std::size_t perReport = c.reportID == 7 ? 1 : 3;
    ASSERT_EQ(transfer.reports.size(), (packets + perReport - 1) / perReport + 1);
    ASSERT_EQ(transfer.percents.size(), transfer.reports.size());

    Bytes carried;
    std::uint16_t index = 0;
    int lastPercent = 0;
    for (std::size_t r = 0; r + 1 < transfer.reports.size(); ++r) {
      const Bytes& report = transfer.reports[r];
      ASSERT_EQ(report.size(), static_cast<std::size_t>(c.reportLength));
      // Byte 2 holds the number of packet bytes in the report. Only the last data report may hold
      // fewer than the full count.
      std::size_t count = report[2] / 20;
      EXPECT_EQ(report[2] % 20, 0);
      EXPECT_TRUE(count == perReport || (r + 2 == transfer.reports.size() && count >= 1));
      for (std::size_t p = 0; p < count; ++p) {
        Bytes bytes = slice(report, 4 + 20 * p, 20);
        EXPECT_EQ(bytes, packet(index, slice(bytes, 2, 16)));
        EXPECT_EQ(bytes[0] | bytes[1] << 8, index);
        carried.insert(carried.end(), bytes.begin() + 2, bytes.begin() + 18);
        ++index;
      }
      EXPECT_TRUE(std::all_of(report.begin() + 4 + 20 * static_cast<std::ptrdiff_t>(count),
                              report.end(), [](std::uint8_t b) { return b == 0xFF; }));
      EXPECT_GE(transfer.percents[r], lastPercent);
      EXPECT_LE(transfer.percents[r], 100);
      lastPercent = transfer.percents[r];
    }
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(slice(carried, 0, c.imageLength), firmware);
    // The padding fills the last packet. For example, 17 bytes are followed by 15 bytes of 0xFF.
    EXPECT_EQ(carried.size() - c.imageLength, (16 - c.imageLength % 16) % 16);
    EXPECT_TRUE(std::all_of(carried.begin() + static_cast<std::ptrdiff_t>(c.imageLength),
                            carried.end(), [](std::uint8_t b) { return b == 0xFF; }));
    const Bytes& end = transfer.reports.back();
    std::uint16_t last = static_cast<std::uint16_t>(packets - 1);
    // The end report holds the last index at bytes 6–7 and its negation at bytes 8–9.
    EXPECT_EQ(end[6] | end[7] << 8, last);
    EXPECT_EQ(static_cast<std::uint16_t>((end[8] | end[9] << 8) + last), 0);
  }
}

TEST(TelinkOTAProtocol, LargestImageKeepsSixteenBitIndices) {
  auto protocol = TelinkOTAProtocol::checkReportLength(5, 64);
  // 0xFFFEF bytes round up to 0xFFFF packets with indices 0 to 0xFFFE. Three to a report, they
  // fill 21845 data reports.
  auto transfer = protocol.transferReports(Bytes(0xFFFEF, 0x00));
  ASSERT_EQ(transfer.reports.size(), 21845u + 1);
  const Bytes& lastData = transfer.reports[21844];
  // Index 0xFFFE is the third packet of the last data report, at offset 4 + 40.
  EXPECT_EQ(lastData[4 + 40] | lastData[4 + 41] << 8, 0xFFFE);
  EXPECT_EQ(transfer.reports.back(),
            padded({5, 0x02, 0x06, 0x00, 0x02, 0xFF, 0xFE, 0xFF, 0x02, 0x00}, 64));
}

TEST(TelinkOTAProtocol, VersionReplies) {
  auto protocol = TelinkOTAProtocol::checkReportLength(5, 64);
  // The layout is ID, 0x01, length 8, 0x00, version 0x0117 little-endian, two bytes, then CRC
  // 0x12345678 little-endian. At least 12 bytes are needed, and trailing padding is accepted.
  const Bytes reply = {5, 0x01, 0x08, 0x00, 0x17, 0x01, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
  struct Case {
    Bytes report;
    bool recognised;
  };
  auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes out = reply;
    out[at] = value;
    return out;
  };
  const std::vector<Case> cases = {
      {reply, true},
      {padded(reply, 64), true},
      {slice(reply, 0, 11), false},
      {{}, false},
      {changed(0, 6), false},
      {changed(1, 0x02), false},
      {changed(2, 0x07), false},
      {changed(3, 0x01), false},
  };
  for (const auto& c : cases) {
    auto version = protocol.parseVersion(c.report);
    EXPECT_EQ(version.has_value(), c.recognised);
    if (version) {
      EXPECT_EQ(version->version, 0x0117u);
      EXPECT_EQ(version->crc, 0x12345678u);
    }
  }
}

TEST(TelinkOTAProtocol, ResultReplies) {
  auto protocol = TelinkOTAProtocol::checkReportLength(7, 24);
  struct Case {
    Bytes report;
    std::optional<std::uint8_t> status;
  };
  // The layout is ID, 0x02, 0x03, 0x00, 0x06, 0xFF, then the status. Any changed header byte, or a
  // missing status byte, gives nullopt. Any status value, such as 3, is returned as it is.
  const std::vector<Case> cases = {
      {{7, 0x02, 0x03, 0x00, 0x06, 0xFF, 0x00}, 0},
      {padded({7, 0x02, 0x03, 0x00, 0x06, 0xFF, 0x03}, 24), 3},
      {{7, 0x02, 0x03, 0x00, 0x06, 0xFF}, std::nullopt},
      {{7, 0x02, 0x03, 0x00, 0x07, 0xFF, 0x00}, std::nullopt},
      {{7, 0x02, 0x03, 0x00, 0x06, 0xFE, 0x00}, std::nullopt},
      {{5, 0x02, 0x03, 0x00, 0x06, 0xFF, 0x00}, std::nullopt},
      {{7, 0x01, 0x03, 0x00, 0x06, 0xFF, 0x00}, std::nullopt},
      {{7, 0x02, 0x02, 0x00, 0x06, 0xFF, 0x00}, std::nullopt},
      {{7, 0x02, 0x03, 0x01, 0x06, 0xFF, 0x00}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(protocol.parseResult(c.report), c.status);
}

}  // namespace orvane::telink_ota_protocol_tests
