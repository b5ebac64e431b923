// Saved variant files ("<UUID>.orvanefirmware"), read back from the variants
// folder.

#include <cstdint>
#include <cstdlib>

#include "FuzzInput.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FirmwareVariant variant;
  try {
    variant = FirmwareVariant::fromDocument(fuzz::text({data, size}));
  } catch (const CustomFirmwareError& error) {
    (void)error.what();
    return 0;
  }
  // What was read is written back so that it reads the same.
  if (!(FirmwareVariant::fromDocument(variant.encodedDocument()) == variant)) std::abort();
  return 0;
}
