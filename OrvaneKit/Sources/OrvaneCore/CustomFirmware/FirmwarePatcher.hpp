#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "OrvaneCore/CustomFirmware/CustomFirmwareBuild.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionIssue.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"

namespace orvane {

// Turns a keyboard's stock firmware into a custom image: pure, stateless,
// callable from any thread.
namespace FirmwarePatcher {

// Builds the image of `selections` (not yet normalised) from `stock`, the
// image of the definition's stock package, which is never modified. Throws,
// in the order of the checks: CustomFirmwareError::stockMismatch when the
// stock image is not the fingerprinted one; the Telink check's OrvaneError
// for the stock image; unknownSelections; invalidDefinition(definition id)
// with one originalMismatch for the first chosen edit whose original bytes
// the image lacks, or with the outOfRange, protectedRange or lengthMismatch
// of an edit that no validated definition has (one built by hand); the
// Telink check's OrvaneError for the patched image, e.g. when its new CRC is
// 0 or 0xFFFFFFFF.
CustomFirmwareBuild build(const FirmwareSelections& selections,
                          const FirmwareDefinition& definition, const UpdaterImage& stock);

// One originalMismatch for every edit of every value of every option whose
// original bytes `firmware` does not carry (an edit past the end included),
// once per option and offset, in definition order.
std::vector<DefinitionIssue> originalMismatches(const FirmwareDefinition& definition,
                                                std::span<const std::uint8_t> firmware);

// `from`'s parameters with `firmware` as the image and its last four bytes
// (little-endian) as the embedded CRC, 0 when it has fewer than four. No
// check is made.
UpdaterImage image(const UpdaterImage& from, std::vector<std::uint8_t> firmware);

}  // namespace FirmwarePatcher

}  // namespace orvane
