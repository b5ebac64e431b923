// Firmware extraction from an updater: from the whole executable, and from
// the two resources directly (the first two bytes give the parameters'
// length).

#include <cstdint>

#include "FuzzInput.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"

using namespace orvane;

namespace {

void check(const UpdaterImage& image) {
  (void)image.headerLength();
  (void)image.computedCRC();
  try {
    image.validateTelink();
  } catch (const OrvaneError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    check(UpdaterImage::fromUpdater({data, size}));
  } catch (const OrvaneError&) {
  }
  fuzz::FuzzInput input(data, size);
  const auto parameters = input.take(input.word());
  const auto code = input.rest();
  try {
    check(UpdaterImage::fromResources(parameters, code));
  } catch (const OrvaneError&) {
  }
  return 0;
}
