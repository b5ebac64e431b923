// The firmware catalog server's reply.

#include <cstdint>

#include "OrvaneAdapters/Firmware/OrvaneFirmwareCatalog.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

using namespace orvane;

// Every decoded release is also given a cache file name, so naming sees whatever the decoder
// accepts; an OrvaneError means the reply was rejected.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    for (const auto& release : OrvaneFirmwareCatalog::decodeReleases({data, size}))
      (void)OrvaneFirmwareCatalog::cacheFileName(release);
  } catch (const OrvaneError&) {
  }
  return 0;
}
