/*
 * Checks the vendor command table and the packet helpers that build requests and check replies.
 * Requests are 64 bytes: report ID, a little-endian checksum in bytes 1-2, command, length, and a
 * little-endian offset in bytes 5-6. Writes add 0x55 at byte 7 and the data from byte 8. replyTo
 * fakes a device reply by echoing the request header, with a status at byte 7 and payload from
 * byte 8. This lets matching, rejection and payload extraction be tested one at a time, in the
 * order validate applies them: match first, then status, then length.
 */
#include "OrvaneCore/Protocol/VendorPacket.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/VendorCommand.hpp"

namespace orvane::vendor_packet_tests {

using Bytes = std::vector<std::uint8_t>;

namespace {

// Pads a packet head with zeros to the 64-byte report size the builders produce.
Bytes with(Bytes head, std::size_t length = 64) {
  head.resize(length, 0);
  return head;
}

// Consecutive byte values from first, wrapping past 0xFF, so any misplaced or reordered payload
// byte shows.
Bytes iota(std::size_t count, std::uint8_t first) {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

// A reply to `request` with `status` and `payload`, `length` bytes long.
Bytes replyTo(const Bytes& request, std::uint8_t status, const Bytes& payload, std::size_t length) {
  Bytes reply(length, 0);
  // Stops at the reply length so short replies can be built; 0xEE in bytes 1-2 ensures a match can
  // never come from them.
  for (std::size_t i = 0; i < std::min<std::size_t>(7, length); ++i) {
    reply[i] = (i == 0 || i >= 3) ? request[i] : 0xEE;  // 1-2 are never examined
  }
  // The status at byte 7 and the payload from byte 8 are written only where the reply is long
  // enough to hold them.
  if (length > 7) reply[7] = status;
  for (std::size_t i = 0; i < payload.size() && 8 + i < length; ++i) reply[8 + i] = payload[i];
  return reply;
}

// Returns the MalformedReply text, or a marked what(), so a different error kind visibly fails the
// string comparison.
std::string malformedText(const OrvaneError& error) {
  auto* malformed = error.as<OrvaneError::MalformedReply>();
  return malformed ? malformed->text : std::string("not malformedReply: ") + error.what();
}

}  // namespace

TEST(VendorCommand, RawValuesAndOrder) {
  const std::vector<std::pair<VendorCommand, std::uint8_t>> expected = {
      {VendorCommand::beginConfig, 0x01},     {VendorCommand::endConfig, 0x02},
      {VendorCommand::readConfig, 0x05},      {VendorCommand::writeConfig, 0x06},
      {VendorCommand::readKeymap, 0x07},      {VendorCommand::readBattery, 0x1A},
      {VendorCommand::readDeviceStatus, 0x1D}};
  ASSERT_EQ(kAllVendorCommands.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(kAllVendorCommands[i], expected[i].first);
    EXPECT_EQ(rawValue(expected[i].first), expected[i].second);
    EXPECT_EQ(vendorCommandFromRawValue(expected[i].second), expected[i].first);
  }
  // Every byte value is tried: only the seven listed decode to a command.
  for (int byte = 0; byte <= 0xFF; ++byte) {
    bool known = false;
    for (const auto& entry : expected) known = known || entry.second == byte;
    EXPECT_EQ(vendorCommandFromRawValue(static_cast<std::uint8_t>(byte)).has_value(), known)
        << byte;
  }
  EXPECT_FALSE(vendorCommandFromRawValue(0x03).has_value());
  EXPECT_EQ(toString(VendorCommand::readDeviceStatus), "readDeviceStatus");
}

TEST(VendorPacket, BuildsRequestsByteForByte) {
  struct Case {
    const char* name;
    Bytes built;
    Bytes expected;
    std::uint16_t checksum;
  };
  // The checksum is the sum of bytes 3 onward. For the battery read 0x1A + 0x06 = 0x20, and for
  // the config read at 184 (0xB8) 0x05 + 0x08 + 0xB8 = 0xC5. Writes sum the 0x55 and the data too,
  // so 0x06 + 0x01 + 0x55 + 0x02 = 0x5E.
  const std::vector<Case> cases = {
      {"battery read", VendorPacket::request(VendorCommand::readBattery, 6, 0, 4),
       with({0x04, 0x20, 0x00, 0x1A, 0x06, 0x00, 0x00, 0x00}), 0x0020},
      {"config read at 184", VendorPacket::request(VendorCommand::readConfig, 8, 184, 4),
       with({0x04, 0xC5, 0x00, 0x05, 0x08, 0xB8, 0x00, 0x00}), 0x00C5},
      {"status read, report 7", VendorPacket::request(VendorCommand::readDeviceStatus, 56, 0, 7),
       with({0x07, 0x55, 0x00, 0x1D, 0x38, 0x00, 0x00, 0x00}), 0x0055},
      {"offset high byte", VendorPacket::request(VendorCommand::readKeymap, 1, 0x1234, 4),
       with({0x04, 0x4E, 0x00, 0x07, 0x01, 0x34, 0x12, 0x00}), 0x004E},
      {"beginConfig", VendorPacket::command(VendorCommand::beginConfig, 4),
       with({0x04, 0x01, 0x00, 0x01}), 0x0001},
      {"endConfig", VendorPacket::command(VendorCommand::endConfig, 4),
       with({0x04, 0x02, 0x00, 0x02}), 0x0002},
      {"write of one byte", VendorPacket::write(Bytes{0x02}, 0, 4),
       with({0x04, 0x5E, 0x00, 0x06, 0x01, 0x00, 0x00, 0x55, 0x02}), 0x005E},
      {"write of three bytes", VendorPacket::write(Bytes{1, 2, 3}, 0x0102, 4),
       with({0x04, 0x67, 0x00, 0x06, 0x03, 0x02, 0x01, 0x55, 1, 2, 3}), 0x0067},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built, c.expected);
    // checksum recomputes the value from the built packet, so it must agree with what the builder
    // stored in bytes 1-2.
    EXPECT_EQ(VendorPacket::checksum(c.built), c.checksum);
  }
}

TEST(VendorPacket, FullWriteFillsThePayloadAndTheLargestChecksumFits) {
  const Bytes payload(56, 0xFF);
  // 56 bytes of 0xFF at offset 0xFFFF give the largest sum any write can reach.
  const Bytes request = VendorPacket::write(payload, 0xFFFF, 4);
  ASSERT_EQ(request.size(), 64u);
  EXPECT_EQ(Bytes(request.begin() + 8, request.end()), payload);
  // 6 + 56 + 0xFF + 0xFF + 0x55 + 56 × 0xFF = 14,937.
  EXPECT_EQ(request[1], 0x59);
  // 14,937 is 0x3A59: byte 1 holds 0x59 and byte 2 holds 0x3A, and the sum stays below 0x10000, so
  // two bytes always hold it.
  EXPECT_EQ(request[2], 0x3A);

  // Distinct bytes 1-56 check that the data is copied in order, here at a lower offset.
  const Bytes partial = VendorPacket::write(iota(56, 1), 64, 4);
  EXPECT_EQ(Bytes(partial.begin() + 8, partial.end()), iota(56, 1));
}

TEST(VendorPacket, BuildersRefuseLimitsTheyCannotEncode) {
  // Length must be 1-56, the 64-byte report minus its 8-byte header, and the offset 0-0xFFFF.
  // Values outside throw invalid_argument instead of being truncated into the bytes.
  EXPECT_THROW(VendorPacket::request(VendorCommand::readConfig, 0, 0, 4), std::invalid_argument);
  EXPECT_THROW(VendorPacket::request(VendorCommand::readConfig, 57, 0, 4), std::invalid_argument);
  EXPECT_THROW(VendorPacket::request(VendorCommand::readConfig, 1, -1, 4), std::invalid_argument);
  EXPECT_THROW(VendorPacket::request(VendorCommand::readConfig, 1, 0x10000, 4),
               std::invalid_argument);
  EXPECT_THROW(VendorPacket::write(Bytes{}, 0, 4), std::invalid_argument);
  EXPECT_THROW(VendorPacket::write(Bytes(57, 1), 0, 4), std::invalid_argument);
  EXPECT_THROW(VendorPacket::write(Bytes{1}, 0x10000, 4), std::invalid_argument);
  // Both upper limits together are still accepted.
  EXPECT_NO_THROW(VendorPacket::request(VendorCommand::readConfig, 56, 0xFFFF, 4));
}

TEST(VendorPacket, MatchingAndValidation) {
  // Offset 0x0140 puts 0x40 in byte 5 and 0x01 in byte 6, the bytes the offset cases alter.
  const Bytes request = VendorPacket::request(VendorCommand::readConfig, 4, 0x0140, 4);
  // Starts from a matching 64-byte reply and changes a single byte, so each case tests one field.
  auto altered = [&](std::size_t index, std::uint8_t value) {
    Bytes reply = replyTo(request, 0, {}, 64);
    reply[index] = value;
    return reply;
  };
  struct Case {
    const char* name;
    Bytes reply;
    bool matches;
  };
  // A reply matches when it has at least 8 bytes and its bytes 0 and 3-6 equal the request's; the
  // checksum bytes are ignored.
  const std::vector<Case> cases = {
      {"full echo", replyTo(request, 0, {}, 64), true},
      {"exactly 8 bytes", replyTo(request, 0, {}, 8), true},
      {"7 bytes", replyTo(request, 0, {}, 7), false},
      {"empty", {}, false},
      {"other report ID", altered(0, 5), false},
      {"other command", altered(3, 0x06), false},
      {"other length", altered(4, 5), false},
      {"other offset low", altered(5, 0x41), false},
      {"other offset high", altered(6, 0x02), false},
      {"checksum bytes are not examined", altered(1, 0x00), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // validate agrees with matches and reports every mismatch as a MalformedReply carrying the
    // same text.
    EXPECT_EQ(VendorPacket::matches(c.reply, request), c.matches);
    if (c.matches) {
      EXPECT_NO_THROW(VendorPacket::validate(c.reply, request));
    } else {
      try {
        VendorPacket::validate(c.reply, request);
        ADD_FAILURE() << "accepted";
      } catch (const OrvaneError& error) {
        EXPECT_EQ(malformedText(error), "回复与请求不匹配");
      }
    }
  }
  // A request too short to compare matches nothing, and is never read past its end.
  EXPECT_FALSE(VendorPacket::matches(replyTo(request, 0, {}, 64),
                                     Bytes(request.begin(), request.begin() + 5)));
}

TEST(VendorPacket, StatusByteDecidesRejection) {
  const Bytes request = VendorPacket::request(VendorCommand::readBattery, 6, 0, 4);
  // Status 0xFE and 0xFF are rejections that carry the command byte and the status; any lower
  // value, including 0xFD, passes.
  for (int status : {0x00, 0x01, 0x7F, 0xFD, 0xFE, 0xFF}) {
    SCOPED_TRACE(status);
    const Bytes reply = replyTo(request, static_cast<std::uint8_t>(status), {}, 64);
    if (status < 0xFE) {
      EXPECT_NO_THROW(VendorPacket::validate(reply, request));
    } else {
      try {
        VendorPacket::validate(reply, request);
        ADD_FAILURE() << "accepted";
      } catch (const OrvaneError& error) {
        EXPECT_EQ(error, OrvaneError::deviceRejected(0x1A, static_cast<std::uint8_t>(status)));
      }
    }
  }
  // A mismatch is reported before the status is looked at.
  Bytes mismatched = replyTo(request, 0xFE, {}, 64);
  // Status 0xFE alone would reject, but the changed length byte must win as a mismatch. The
  // handler rethrows so EXPECT_THROW also sees the error.
  mismatched[4] = 7;
  EXPECT_THROW(
      {
        try {
          VendorPacket::validate(mismatched, request);
        } catch (const OrvaneError& error) {
          EXPECT_EQ(malformedText(error), "回复与请求不匹配");
          throw;
        }
      },
      OrvaneError);
}

TEST(VendorPacket, PayloadTakesTheRequestedLength) {
  const Bytes request = VendorPacket::request(VendorCommand::readConfig, 6, 0, 4);
  const Bytes data = iota(10, 0xA0);
  struct Case {
    const char* name;
    std::size_t replyLength;
    std::optional<Bytes> payload;  // none: "回复长度不足"
  };
  // payload needs 8 + the requested length bytes. With length 6, 14 bytes give the first 6 data
  // bytes, while 13 fail.
  const std::vector<Case> cases = {
      {"a full report", 64, Bytes(data.begin(), data.begin() + 6)},
      {"exactly 8 + length", 14, Bytes(data.begin(), data.begin() + 6)},
      {"one byte short", 13, std::nullopt},
      {"only the header", 8, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes reply = replyTo(request, 0, data, c.replyLength);
    if (c.payload) {
      // Data past the requested length is dropped: 6 of the 10 bytes are returned.
      EXPECT_EQ(VendorPacket::payload(reply, request), *c.payload);
    } else {
      try {
        VendorPacket::payload(reply, request);
        ADD_FAILURE() << "accepted";
      } catch (const OrvaneError& error) {
        EXPECT_EQ(malformedText(error), "回复长度不足");
      }
    }
  }
  // Rejection and mismatch pass through unchanged.
  EXPECT_THROW(VendorPacket::payload(replyTo(request, 0xFF, data, 64), request), OrvaneError);
  try {
    VendorPacket::payload(replyTo(request, 0xFF, data, 64), request);
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::deviceRejected(0x05, 0xFF));
  }
  // Seven bytes are too short to compare, so payload reports a mismatch rather than a short reply.
  try {
    VendorPacket::payload(Bytes(7, 4), request);
  } catch (const OrvaneError& error) {
    EXPECT_EQ(malformedText(error), "回复与请求不匹配");
  }
  // A plain command carries no data.
  const Bytes begin = VendorPacket::command(VendorCommand::beginConfig, 4);
  // beginConfig carries length 0 in byte 4, so a bare 8-byte reply yields an empty payload.
  EXPECT_EQ(VendorPacket::payload(replyTo(begin, 0, {}, 8), begin), Bytes{});
}

}  // namespace orvane::vendor_packet_tests
