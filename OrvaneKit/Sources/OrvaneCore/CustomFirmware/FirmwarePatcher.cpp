/*
 * Makes a custom updater image by copying the stock firmware, writing the replacement bytes of
 * each chosen value, and recomputing the trailing CRC-32. `build` checks in a fixed order:
 * fingerprint, the stock image's Telink structure, unknown selections, then each value's edits
 * (soundness and original bytes) before any byte of that value is written, and last the patched
 * image's Telink structure. `originalMismatches` uses the same byte comparison to audit every edit
 * of a definition. `image` wraps new bytes in the stock image's parameters.
 */
#include "OrvaneCore/CustomFirmware/FirmwarePatcher.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Support/LittleEndian.hpp"

namespace orvane::FirmwarePatcher {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Whether [offset, offset + length) lies inside `size` bytes, without
// overflow.
bool fits(std::int64_t offset, std::size_t length, std::size_t size) {
  if (offset < 0) return false;
  const auto start = static_cast<std::uint64_t>(offset);
  // Checking start <= size first keeps size - start from wrapping, and comparing length with the
  // remaining room avoids computing start + length. Example: with size 100 and offset 96, length 4
  // fits but length 5 does not.
  return start <= size && length <= size - start;
}

bool carries(std::span<const std::uint8_t> firmware, const ByteEdit& edit) {
  if (!fits(edit.offset, edit.original.size(), firmware.size())) return false;
  // `fits` has proved the range lies inside the span, so the iterator arithmetic stays in bounds.
  return std::equal(edit.original.begin(), edit.original.end(),
                    firmware.begin() + static_cast<std::ptrdiff_t>(edit.offset));
}

// What validation guarantees of every edit, checked again before a byte is
// written: a definition built in code has not been through validation, and
// none may write outside the image or into its protected ranges.
void requireSoundEdit(const FirmwareDefinition& definition, const CustomizationOption& option,
                      const OptionValue& value, const ByteEdit& edit, std::size_t imageSize) {
  auto refuse = [&](DefinitionIssue issue) {
    throw CustomFirmwareError::invalidDefinition(definition.id, {std::move(issue)});
  };
  // An empty original would make every other check pass trivially, so it is refused with the
  // length mismatches.
  if (edit.original.empty() || edit.original.size() != edit.replacement.size()) {
    refuse(DefinitionIssue::lengthMismatch(option.id, value.id));
  }
  if (!fits(edit.offset, edit.original.size(), imageSize)) {
    refuse(DefinitionIssue::outOfRange(option.id, edit.offset));
  }
  const auto end = edit.offset + static_cast<std::int64_t>(edit.original.size());
  const auto size = static_cast<std::int64_t>(imageSize);
  // Example: in a 1000-byte image, an edit at offset 40 touches the header; an edit at offset 994
  // of length 4 ends at 998, past 996, and touches the CRC.
  if (edit.offset < FirmwareDefinition::kProtectedHeaderLength ||
      end > size - FirmwareDefinition::kProtectedTrailerLength) {
    refuse(DefinitionIssue::protectedRange(option.id, edit.offset));
  }
}

std::uint32_t trailingCRC(const Bytes& firmware) {
  // Zero stands in when there are too few bytes to read a CRC from.
  if (firmware.size() < 4) return 0;
  return littleEndian32(std::span(firmware).last(4));
}

}  // namespace

CustomFirmwareBuild build(const FirmwareSelections& selections,
                          const FirmwareDefinition& definition, const UpdaterImage& stock) {
  if (!definition.firmware.matches(stock)) {
    throw CustomFirmwareError::stockMismatch(definition.firmware.crc, stock.embeddedCRC);
  }
  stock.validateTelink();

  const ResolvedSelections resolved = definition.resolve(selections);
  if (!resolved.unknown.empty()) throw CustomFirmwareError::unknownSelections(resolved.unknown);

  Bytes patched = stock.firmware;
  for (const auto& change : resolved.changes()) {
    const auto& option = *change.option;
    const auto& value = *change.value;
    // All edits of one value are checked before any is written. Originals are compared with the
    // partly patched copy, so an edit that overlaps bytes an earlier option already rewrote fails
    // unless its original equals those new bytes.
    for (const auto& edit : value.edits) {
      requireSoundEdit(definition, option, value, edit, patched.size());
      if (!carries(patched, edit)) {
        throw CustomFirmwareError::invalidDefinition(
            definition.id, {DefinitionIssue::originalMismatch(option.id, edit.offset)});
      }
    }
    for (const auto& edit : value.edits) {
      std::copy(edit.replacement.begin(), edit.replacement.end(),
                patched.begin() + static_cast<std::ptrdiff_t>(edit.offset));
    }
  }

  // The Telink check above proved the image holds at least its header, so
  // it has room for the CRC.
  const std::size_t crcAt = patched.size() - 4;
  // The CRC covers every byte but the last four and is stored little-endian. For example,
  // 0x11223344 is written as 44 33 22 11.
  const std::uint32_t crc = Checksums::crc32(std::span(patched).first(crcAt));
  for (int i = 0; i < 4; ++i) patched[crcAt + i] = static_cast<std::uint8_t>(crc >> (8 * i));

  // `image` reads those last four bytes back as `embeddedCRC`, so the new image embeds exactly the
  // CRC just computed.
  UpdaterImage custom = image(stock, std::move(patched));
  custom.validateTelink();

  // Unknown selections have already thrown, so normalising without dropping them still keeps only
  // the non-stock choices.
  return CustomFirmwareBuild{definition.id, definition.normalizedSelections(selections, false),
                             resolved.edits(), std::move(custom)};
}

std::vector<DefinitionIssue> originalMismatches(const FirmwareDefinition& definition,
                                                std::span<const std::uint8_t> firmware) {
  std::vector<DefinitionIssue> issues;
  // Entries are keyed by option id and offset, so two values of one option that edit the same
  // offset are reported once. The views point into the definition's option ids, which outlive this
  // function.
  std::set<std::pair<std::string_view, std::int64_t>> reported;
  for (const auto& option : definition.options) {
    for (const auto& value : option.values) {
      for (const auto& edit : value.edits) {
        if (carries(firmware, edit)) continue;
        if (reported.emplace(option.id, edit.offset).second) {
          issues.push_back(DefinitionIssue::originalMismatch(option.id, edit.offset));
        }
      }
    }
  }
  return issues;
}

UpdaterImage image(const UpdaterImage& from, std::vector<std::uint8_t> firmware) {
  // The firmware starts empty and the CRC at zero; both are filled in below.
  UpdaterImage result{from.vendorID, from.productID, from.reportID, from.usagePage, {}, 0};
  result.embeddedCRC = trailingCRC(firmware);
  result.firmware = std::move(firmware);
  return result;
}

}  // namespace orvane::FirmwarePatcher
