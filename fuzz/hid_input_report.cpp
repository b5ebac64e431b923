// A report descriptor and the input reports the keyboard then sends: the
// first two bytes give the descriptor's length, the rest is split into
// reports of a length given by their first byte.

#include <cstdint>

#include "FuzzInput.hpp"
#include "OrvaneCore/HID/HIDInputDecoder.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto descriptor = input.take(input.word());
  const HIDInputDecoder decoder(descriptor);
  (void)decoder.reportIDs();
  for (int i = 0; i < 16; ++i) {
    const auto report = input.take(input.byte());
    (void)decoder.decode(report);
    if (report.empty()) break;
  }
  return 0;
}
