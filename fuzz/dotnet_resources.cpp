// The .NET resources reader, fed a whole updater executable.

#include <cstdint>

#include "OrvaneCore/Firmware/DotNetResources.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)DotNetResources::resources({data, size});
  } catch (const DotNetResources::ParseError&) {
  }
  try {
    (void)DotNetResources::readStream({data, size}, 0);
  } catch (const DotNetResources::ParseError&) {
  }
  return 0;
}
