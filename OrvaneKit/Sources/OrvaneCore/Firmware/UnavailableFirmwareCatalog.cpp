#include "OrvaneCore/Firmware/UnavailableFirmwareCatalog.hpp"

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

// Both calls ignore their arguments, including the stop token. They throw at once with the stored
// text, so no download ever starts.
std::vector<FirmwareRelease> UnavailableFirmwareCatalog::releases(std::stop_token) {
  throw OrvaneError::network(text_);
}

std::vector<std::uint8_t> UnavailableFirmwareCatalog::download(const FirmwareRelease&,
                                                               std::stop_token) {
  throw OrvaneError::network(text_);
}

}  // namespace orvane
