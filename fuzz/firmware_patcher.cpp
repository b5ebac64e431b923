// The patcher applying a definition's choices to a stock image. The input is
// a selector byte, one byte per option choosing its value, and then a
// definition file; the stock image is fixed. The patcher must never write
// outside the image nor into its protected bytes, and must change nothing but
// the chosen edits and the CRC.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "FuzzInput.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/CustomFirmware/FirmwarePatcher.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"

using namespace orvane;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// A sound Telink image of 256 bytes: byte i is i * 7 + 3, the length at bytes
// 24-27 and the CRC in the last four bytes (the seeds' definitions name its
// bytes).
const UpdaterImage& stockImage() {
  static const UpdaterImage image = [] {
    constexpr std::size_t kLength = 256;
    std::vector<std::uint8_t> firmware(kLength);
    for (std::size_t i = 0; i < kLength; ++i) firmware[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (int i = 0; i < 4; ++i) firmware[24 + i] = static_cast<std::uint8_t>(kLength >> (8 * i));
    const std::uint32_t crc = Checksums::crc32(std::span(firmware).first(kLength - 4));
    for (int i = 0; i < 4; ++i)
      firmware[kLength - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return UpdaterImage{0x046A, 0x01E2, 5, 0xFFEF, std::move(firmware), crc};
  }();
  return image;
}

void checkBuild(const CustomFirmwareBuild& build, const FirmwareDefinition& definition,
                const FirmwareSelections& selections, const UpdaterImage& stock) {
  const auto& patched = build.image.firmware;
  require(patched.size() == stock.firmware.size());
  require(build.definitionID == definition.id);
  // Only the chosen edits' bytes and the CRC may differ, and the chosen
  // edits' replacements are in place.
  std::vector<bool> edited(patched.size(), false);
  const auto resolved = definition.resolve(selections);
  for (const auto& change : resolved.changes()) {
    for (const auto& edit : change.value->edits) {
      require(edit.offset >= FirmwareDefinition::kProtectedHeaderLength);
      require(edit.offset + static_cast<std::int64_t>(edit.replacement.size()) <=
              static_cast<std::int64_t>(patched.size()) -
                  FirmwareDefinition::kProtectedTrailerLength);
      require(std::equal(edit.replacement.begin(), edit.replacement.end(),
                         patched.begin() + static_cast<std::ptrdiff_t>(edit.offset)));
      for (std::size_t i = 0; i < edit.replacement.size(); ++i) {
        edited[static_cast<std::size_t>(edit.offset) + i] = true;
      }
    }
  }
  for (std::size_t i = 0; i + 4 < patched.size(); ++i) {
    if (!edited[i]) require(patched[i] == stock.firmware[i]);
  }
  require(build.image.embeddedCRC == build.image.computedCRC());
  build.image.validateTelink();
  require(build.selections == definition.normalizedSelections(selections, false));
  require(build.edits == resolved.edits());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const UpdaterImage& stock = stockImage();
  fuzz::FuzzInput input(data, size);
  const std::uint8_t selector = input.byte();
  const auto choices = input.take(input.byte());
  const auto file = input.rest();

  std::optional<FirmwareDefinition> parsed;
  try {
    parsed = FirmwareDefinition::parse(file, "fuzz.orvanefw");
  } catch (const CustomFirmwareError&) {
    return 0;
  }
  FirmwareDefinition& definition = *parsed;
  // A definition validated against another image size reaches the patcher
  // when it takes the stock image's fingerprint: its edits were never checked
  // against this image.
  if (selector & 1) {
    definition.firmware.vendorID = stock.vendorID;
    definition.firmware.productID = stock.productID;
    definition.firmware.size = static_cast<std::int64_t>(stock.firmware.size());
    definition.firmware.crc = stock.embeddedCRC;
  }

  (void)FirmwarePatcher::originalMismatches(definition, stock.firmware);

  // One value per option; a choice past the last value names none.
  FirmwareSelections selections;
  for (std::size_t i = 0; i < definition.options.size() && i < choices.size(); ++i) {
    const auto& option = definition.options[i];
    const std::size_t choice = choices[i];
    selections[option.id] = choice < option.values.size() ? option.values[choice].id : "\x7f?";
  }
  if (selector & 2) selections["\x7f?"] = "\x7f?";

  try {
    const auto build = FirmwarePatcher::build(selections, definition, stock);
    checkBuild(build, definition, selections, stock);
  } catch (const CustomFirmwareError&) {
  } catch (const OrvaneError&) {
  }
  return 0;
}
