#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvaneCore/CustomFirmware/CustomizationOption.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareFingerprint.hpp"
#include "OrvaneCore/CustomFirmware/ResolvedSelections.hpp"

namespace orvane {

struct FirmwarePackage;
struct KeyboardModel;

// Option choices: option id → value id. The form in which variants, flash
// records and the custom firmware screen keep them.
using FirmwareSelections = std::map<std::string, std::string>;

// A validated custom-firmware definition: which bytes of one stock image may
// change, as options of values of byte edits. Validation guarantees unique
// group and option ids, unique value ids within an option, at least one value
// per option with the stock value first, equal-length non-empty edits inside
// the image and clear of its protected ranges.
struct FirmwareDefinition {
  static constexpr std::string_view fileExtension = "orvanefw";
  // Bytes no edit may touch: the Telink header and the trailing CRC.
  static constexpr std::int64_t kProtectedHeaderLength = 48;
  static constexpr std::int64_t kProtectedTrailerLength = 4;

  std::string id;
  std::string name;
  std::optional<std::string> notes;
  FirmwareFingerprint firmware;
  std::vector<OptionGroup> groups;
  std::vector<CustomizationOption> options;

  // Parses a definition file (DefinitionFile::parse). Throws
  // CustomFirmwareError::invalidDefinition naming `source`.
  static FirmwareDefinition parse(std::span<const std::uint8_t> data, std::string_view source);

  const CustomizationOption* option(std::string_view id) const noexcept;
  std::vector<const CustomizationOption*> optionsIn(const OptionGroup& group) const;
  // The fingerprint's vendor and product ID are the model's.
  bool matches(const KeyboardModel& model) const noexcept;
  // The half-open ranges [0, 48) and [size - 4, size).
  std::vector<std::pair<std::int64_t, std::int64_t>> protectedRanges() const;

  // The result refers into this definition, which must outlive it (hence no
  // resolving of a temporary).
  ResolvedSelections resolve(const FirmwareSelections& selections) const&;
  ResolvedSelections resolve(const FirmwareSelections& selections) const&& = delete;
  // Keeps the entries that choose a non-stock value, and, unless
  // `dropUnknown`, those that match nothing.
  FirmwareSelections normalizedSelections(const FirmwareSelections& selections,
                                          bool dropUnknown) const;

  // Proves that `package` is this definition's stock image: the fingerprint
  // matches (else CustomFirmwareError::stockMismatch) and the image carries
  // the original bytes of every edit (else invalidDefinition with the
  // definition's id and every originalMismatch).
  void verifyStock(const FirmwarePackage& package) const;

  friend bool operator==(const FirmwareDefinition&, const FirmwareDefinition&) = default;
};

}  // namespace orvane
