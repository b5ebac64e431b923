/*
 * Classifies a reported firmware CRC. It first looks for a definition's stock CRC, then uses the
 * flash history and the saved variants built to that CRC. The newest matching history entry
 * decides which variant is preferred; failing that, the most recently updated variant wins. The
 * history entry itself is used only when no variant carries the CRC.
 */
#include "OrvaneCore/CustomFirmware/InstalledFirmware.hpp"

namespace orvane {

InstalledFirmware InstalledFirmware::identify(std::uint32_t crc,
                                              std::span<const FirmwareDefinition> definitions,
                                              std::span<const FirmwareVariant> variants,
                                              std::span<const FirmwareFlashRecord> records) {
  for (const auto& definition : definitions) {
    // The first definition with this stock CRC wins.
    if (definition.firmware.crc == crc) return {Stock{definition.id}};
  }

  // Ties keep the earlier entry, hence the strict comparisons.
  const FirmwareFlashRecord* newestRecord = nullptr;
  for (const auto& record : records) {
    if (record.crc != crc) continue;
    if (newestRecord == nullptr || record.date > newestRecord->date) newestRecord = &record;
  }

  const FirmwareVariant* named = nullptr;
  const FirmwareVariant* latestVariant = nullptr;
  for (const auto& variant : variants) {
    if (!variant.builtCRC || *variant.builtCRC != crc) continue;
    // The variant the newest history entry names beats a variant updated more recently. For
    // example, if the entry names V1 and V2 was updated later, the result is Variant V1.
    if (named == nullptr && newestRecord != nullptr && newestRecord->variantID &&
        *newestRecord->variantID == variant.id) {
      named = &variant;
    }
    if (latestVariant == nullptr || variant.updatedAt > latestVariant->updatedAt) {
      latestVariant = &variant;
    }
  }

  if (named != nullptr) return {Variant{named->id, named->definitionID}};
  if (latestVariant != nullptr) return {Variant{latestVariant->id, latestVariant->definitionID}};
  // No saved variant carries this CRC now, so the image is known only from history.
  if (newestRecord != nullptr) return {EarlierBuild{*newestRecord}};
  return {Unknown{crc}};
}

}  // namespace orvane
