// Preset files a user opens or imports.

#include <cstdint>
#include <cstdlib>

#include "FuzzInput.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ProfilePreset preset;
  try {
    preset = ProfilePreset::fromFileData(fuzz::text({data, size}));
  } catch (const OrvaneError&) {
    return 0;
  }
  // What was read is written back so that it reads the same.
  if (!(ProfilePreset::fromFileData(preset.fileData()) == preset)) std::abort();
  return 0;
}
