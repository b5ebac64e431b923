// Replies of a receiver in Telink OTA mode: its version and the result of a
// transfer. The first byte picks the report ID, the second the report length.

#include <cstdint>

#include "FuzzInput.hpp"
#include "OrvaneCore/Firmware/TelinkOTAProtocol.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t reportID = input.byte();
  const int reportLength = TelinkOTAProtocol::leastReportLength(reportID) + input.byte() % 8;
  const auto protocol = TelinkOTAProtocol::checkReportLength(reportID, reportLength);
  const auto reply = input.rest();
  (void)protocol.parseVersion(reply);
  (void)protocol.parseResult(reply);
  return 0;
}
