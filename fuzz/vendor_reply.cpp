// Vendor replies: matching a reply to its request, extracting its payload,
// and the decoders of the battery, status and profile blocks.

#include <cstdint>
#include <cstdlib>

#include "FuzzInput.hpp"
#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/DeviceStatusBlock.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/VendorCommand.hpp"
#include "OrvaneCore/Protocol/VendorPacket.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto command = kAllVendorCommands[input.byte() % kAllVendorCommands.size()];
  // Requests carry 1…56 payload bytes.
  const int length = 1 + input.byte() % VendorPacket::maxPayload;
  const int offset = input.word();
  const std::uint8_t reportID = input.byte();
  const auto reply = input.rest();

  const auto request = VendorPacket::request(command, length, offset, reportID);
  const bool matches = VendorPacket::matches(reply, request);
  try {
    const auto payload = VendorPacket::payload(reply, request);
    // A payload is only ever handed out for a reply that matches.
    if (!matches || payload.size() != static_cast<std::size_t>(length)) std::abort();
  } catch (const OrvaneError&) {
  }

  // The block decoders see whatever payload a keyboard returned.
  try {
    (void)BatteryStatus::decode(reply);
  } catch (const OrvaneError&) {
  }
  try {
    (void)DeviceStatusBlock::decode(reply);
  } catch (const OrvaneError&) {
  }
  try {
    (void)ProfileConfig::decode(reportID % 8, reply);
  } catch (const OrvaneError&) {
  }
  return 0;
}
