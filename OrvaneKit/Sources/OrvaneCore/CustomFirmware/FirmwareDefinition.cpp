/*
 * Answers questions about one parsed definition: finding options, grouping them, matching a
 * keyboard model, and turning option → value choices into resolved form. `resolve` gives one
 * choice per option and fills any gap with the stock value. `normalizedSelections` reduces a map
 * to its non-stock entries. Every lookup is a linear scan of `options`, and `resolve` hands back
 * pointers into this object. `verifyStock` checks the fingerprint first and only then the original
 * bytes of each edit, which it leaves to the patcher.
 */
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"

#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionFile.hpp"
#include "OrvaneCore/CustomFirmware/FirmwarePatcher.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"

namespace orvane {

FirmwareDefinition FirmwareDefinition::parse(std::span<const std::uint8_t> data,
                                             std::string_view source) {
  return DefinitionFile::parse(data, source);
}

const CustomizationOption* FirmwareDefinition::option(std::string_view id) const noexcept {
  for (const auto& candidate : options) {
    if (candidate.id == id) return &candidate;
  }
  return nullptr;
}

std::vector<const CustomizationOption*> FirmwareDefinition::optionsIn(
    const OptionGroup& group) const {
  std::vector<const CustomizationOption*> result;
  for (const auto& candidate : options) {
    if (candidate.groupID == group.id) result.push_back(&candidate);
  }
  return result;
}

bool FirmwareDefinition::matches(const KeyboardModel& model) const noexcept {
  return firmware.vendorID == model.vendorID && firmware.productID == model.productID;
}

std::vector<std::pair<std::int64_t, std::int64_t>> FirmwareDefinition::protectedRanges() const {
  // Example: a 1000-byte image gives {0, 48} and {996, 1000}.
  return {{0, kProtectedHeaderLength}, {firmware.size - kProtectedTrailerLength, firmware.size}};
}

ResolvedSelections FirmwareDefinition::resolve(const FirmwareSelections& selections) const& {
  ResolvedSelections result;
  // The map iterates in ascending option id: the order of `unknown`.
  for (const auto& [optionID, valueID] : selections) {
    const CustomizationOption* found = option(optionID);
    // An unknown option is reported by its id alone, and a known option with an unknown value as
    // "id=value". For example, option "layer" with value "x" is reported as "layer=x".
    if (found == nullptr) {
      result.unknown.push_back(optionID);
    } else if (found->value(valueID) == nullptr) {
      result.unknown.push_back(optionID + "=" + valueID);
    }
  }
  result.choices.reserve(options.size());
  // This second pass walks the options in definition order, so `choices` holds exactly one entry
  // per option, in that order, whatever `selections` contains.
  for (const auto& candidate : options) {
    const OptionValue* chosen = nullptr;
    if (auto entry = selections.find(candidate.id); entry != selections.end()) {
      chosen = candidate.value(entry->second);
    }
    // An unknown value falls back to stock here instead of failing; callers must check `unknown`
    // to tell the two apart.
    if (chosen == nullptr) chosen = &candidate.stockValue();
    result.choices.push_back({&candidate, chosen});
  }
  return result;
}

FirmwareSelections FirmwareDefinition::normalizedSelections(const FirmwareSelections& selections,
                                                            bool dropUnknown) const {
  FirmwareSelections result;
  for (const auto& [optionID, valueID] : selections) {
    const CustomizationOption* found = option(optionID);
    const OptionValue* chosen = found == nullptr ? nullptr : found->value(valueID);
    if (chosen != nullptr) {
      // A stock choice is dropped, so choosing stock and choosing nothing normalise alike. For
      // example, {a: stock, b: custom} becomes {b: custom}.
      if (!chosen->isStock) result.emplace(optionID, valueID);
    } else if (!dropUnknown) {
      result.emplace(optionID, valueID);
    }
  }
  return result;
}

void FirmwareDefinition::verifyStock(const FirmwarePackage& package) const {
  // The fingerprint is checked first, so a wrong image yields one stockMismatch instead of a list
  // of byte mismatches.
  if (!firmware.matches(package.image)) {
    throw CustomFirmwareError::stockMismatch(firmware.crc, package.image.embeddedCRC);
  }
  auto mismatches = FirmwarePatcher::originalMismatches(*this, package.image.firmware);
  if (!mismatches.empty()) throw CustomFirmwareError::invalidDefinition(id, std::move(mismatches));
}

}  // namespace orvane
