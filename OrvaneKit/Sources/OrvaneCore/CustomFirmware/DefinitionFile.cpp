/*
 * Turns the bytes of a JSON definition file into a validated FirmwareDefinition. The from_json
 * readers fill the DefinitionFile shape. parse wraps decoding, a schema check and validate, and
 * turns every failure into one CustomFirmwareError::invalidDefinition. validate runs its checks in
 * a fixed order: firmware numbers, groups, palettes, options, then edit ranges through
 * RangeChecker. It keeps going after most problems, so one call reports them all, and it builds
 * the definition as it goes.
 */
#include "OrvaneCore/CustomFirmware/DefinitionFile.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/Support/Hex.hpp"
#include "OrvaneCore/Support/IntegerText.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

// The "0x"/"0X" prefix is recognised only as the first two characters after trimming, so a sign
// must come after it: "0x-10" reaches parseInteger as "-10".
std::optional<std::int64_t> parseHexInteger(std::string_view input) {
  const std::string trimmed = unicode::trimmed(input, unicode::CharacterSet::whitespaces);
  std::string_view rest = trimmed;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
    rest.remove_prefix(2);
  return parseInteger<std::int64_t>(rest, {.radix = 16, .sign = IntegerSign::plusOrMinus});
}

std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view input) {
  // Every white-space character is dropped before decoding, so "de ad\nbe ef" is read as
  // "deadbeef".
  return bytesFromHex(unicode::removingWhitespace(input));
}

// Decoding: the JSON shape only. Members are read with the strict readers, so
// a missing or null required key, or a value of another JSON type, throws
// JsonDecodingError naming the member.

namespace {

// A definition file may write these members either as text or as a number. A null value is
// reported as missing, like an absent key. Anything that is neither text nor null is left to
// json::as to accept as a 64-bit integer or reject.
DefinitionFile::Scalar scalarMember(const Json& object, std::string_view key) {
  Json value = json::read<Json>(object, key);
  const std::string path = json::detail::memberPath("$", key);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) json::detail::fail(path, "is missing");
  return json::as<std::int64_t>(value, path);
}

}  // namespace

// size is a plain JSON integer rather than a Scalar, so it cannot be written as hexadecimal text.
void from_json(const Json& json, DefinitionFile::Firmware& value) {
  value.vendorID = scalarMember(json, "vendorID");
  value.productID = scalarMember(json, "productID");
  value.versionCode = scalarMember(json, "versionCode");
  value.catalogName = json::read<std::string>(json, "catalogName");
  value.size = json::read<std::int64_t>(json, "size");
  value.crc32 = scalarMember(json, "crc32");
}

void from_json(const Json& json, DefinitionFile::PaletteItem& value) {
  value.id = json::read<std::string>(json, "id");
  value.name = json::read<std::string>(json, "name");
  value.bytes = json::read<std::string>(json, "bytes");
}

void from_json(const Json& json, DefinitionFile::Palette& value) {
  value.id = json::read<std::string>(json, "id");
  value.items = json::read<std::vector<DefinitionFile::PaletteItem>>(json, "items");
}

void from_json(const Json& json, DefinitionFile::Group& value) {
  value.id = json::read<std::string>(json, "id");
  value.name = json::read<std::string>(json, "name");
  value.detail = json::readOptional<std::string>(json, "detail");
}

void from_json(const Json& json, DefinitionFile::Edit& value) {
  value.offset = scalarMember(json, "offset");
  value.original = json::read<std::string>(json, "original");
  value.replacement = json::read<std::string>(json, "replacement");
}

void from_json(const Json& json, DefinitionFile::Value& value) {
  value.id = json::read<std::string>(json, "id");
  value.name = json::read<std::string>(json, "name");
  value.edits = json::read<std::vector<DefinitionFile::Edit>>(json, "edits");
}

void from_json(const Json& json, DefinitionFile::Slot& value) {
  value.offset = scalarMember(json, "offset");
  value.original = json::read<std::string>(json, "original");
  value.palette = json::read<std::string>(json, "palette");
}

// values and slot are both optional here; validate, not decoding, enforces that exactly one is
// present.
void from_json(const Json& json, DefinitionFile::Option& value) {
  value.id = json::read<std::string>(json, "id");
  value.group = json::read<std::string>(json, "group");
  value.name = json::read<std::string>(json, "name");
  value.detail = json::readOptional<std::string>(json, "detail");
  value.stability = json::readOptional<std::string>(json, "stability");
  value.values = json::readOptional<std::vector<DefinitionFile::Value>>(json, "values");
  value.slot = json::readOptional<DefinitionFile::Slot>(json, "slot");
}

void from_json(const Json& json, DefinitionFile& value) {
  value.schema = json::read<std::int64_t>(json, "schema");
  value.id = json::read<std::string>(json, "id");
  value.name = json::read<std::string>(json, "name");
  value.notes = json::readOptional<std::string>(json, "notes");
  value.firmware = json::read<DefinitionFile::Firmware>(json, "firmware");
  value.palettes = json::readOptional<std::vector<DefinitionFile::Palette>>(json, "palettes");
  value.groups = json::read<std::vector<DefinitionFile::Group>>(json, "groups");
  value.options = json::read<std::vector<DefinitionFile::Option>>(json, "options");
}

DefinitionFile DefinitionFile::decode(std::span<const std::uint8_t> data) {
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  return json::as<DefinitionFile>(parseJson(text));
}

// Three stages, each stopping the ones after it. A decoding error becomes a single malformed issue
// carrying its message. A schema other than supportedSchema becomes a single unsupportedSchema
// issue, and validation does not run. Otherwise every issue validate collected is thrown together.
FirmwareDefinition DefinitionFile::parse(std::span<const std::uint8_t> data,
                                         std::string_view source) {
  DefinitionFile file;
  try {
    file = decode(data);
  } catch (const JsonDecodingError& error) {
    throw CustomFirmwareError::invalidDefinition(std::string(source),
                                                 {DefinitionIssue::malformed(error.what())});
  }
  if (file.schema != supportedSchema) {
    throw CustomFirmwareError::invalidDefinition(std::string(source),
                                                 {DefinitionIssue::unsupportedSchema(file.schema)});
  }
  std::vector<DefinitionIssue> issues;
  auto definition = file.validate(issues);
  // validate returns a definition even when options or ranges failed, so issues must be checked
  // too. When the definition is absent, the firmware checks have already added their issues.
  if (!issues.empty() || !definition) {
    throw CustomFirmwareError::invalidDefinition(std::string(source), std::move(issues));
  }
  return std::move(*definition);
}

// Validation.

namespace {

using Bytes = std::vector<std::uint8_t>;

// A JSON integer is taken as decimal and a string as hexadecimal: offset 16 gives 16, while offset
// "16" gives 22.
std::optional<std::int64_t> scalarValue(const DefinitionFile::Scalar& scalar) {
  if (const auto* number = std::get_if<std::int64_t>(&scalar)) return *number;
  return parseHexInteger(std::get<std::string>(scalar));
}

// The scalar's value when it lies in [0, max].
template <class T>
std::optional<T> unsignedScalar(const DefinitionFile::Scalar& scalar) {
  auto value = scalarValue(scalar);
  // The sign is checked before the cast, so the unsigned comparison holds. For std::uint16_t,
  // "FFFF" gives 65535, while "10000" (65536) or -1 is absent.
  if (!value || *value < 0 || static_cast<std::uint64_t>(*value) > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(*value);
}

// One edit's byte range, tagged with the option it belongs to.
struct Range {
  std::int64_t start = 0;
  std::int64_t end = 0;
  // Points at an option's id in the vector being checked, so those options must not move while the
  // checker holds ranges.
  const std::string* option = nullptr;
};

// Half-open ranges: [4, 6) and [6, 8) do not overlap, and an empty range overlaps nothing.
bool overlaps(const Range& a, const Range& b) {
  return a.start < b.end && b.start < a.end && a.start < a.end && b.start < b.end;
}

// The range checks over an image of `size` bytes. Lookups go through one
// entry per image byte, so that a definition with many edits costs time in
// proportion to its edit bytes rather than to the square of its edits.
class RangeChecker {
 public:
  // size_ is a validated image size, so both tables get one entry per image byte. A mark of 0
  // never equals a serial, because the serial is raised before its first use.
  explicit RangeChecker(std::int64_t size)
      : size_(size),
        firstOwner_(static_cast<std::size_t>(size), -1),
        valueMark_(static_cast<std::size_t>(size), 0) {}

  // Call once per option, in definition order. Each option is checked against itself value by
  // value, then against the options checked before it. Its own ranges are recorded only
  // afterwards, so different values of one option, which are alternatives, may cover the same
  // bytes.
  void check(const CustomizationOption& option, std::vector<DefinitionIssue>& issues) {
    std::vector<Range> optionRanges;
    for (const auto& value : option.values) {
      // A fresh serial per value tells this value's edits from earlier values' without clearing
      // the table.
      ++valueSerial_;
      for (const auto& edit : value.edits) {
        const std::int64_t start = edit.offset;
        const auto length = static_cast<std::int64_t>(edit.original.size());
        // Written without computing start + length, so it cannot overflow: with size_ 100, start
        // 98 and length 4, 4 > 2 puts the edit out of range. Such an edit is neither checked
        // further nor recorded.
        if (start < 0 || start > size_ || length > size_ - start) {
          issues.push_back(DefinitionIssue::outOfRange(option.id, start));
          continue;
        }
        const Range range{start, start + length, &option.id};
        if (touchesProtected(range)) {
          issues.push_back(DefinitionIssue::protectedRange(option.id, start));
        }
        bool sameValueOverlap = false;
        // Every byte is marked even after an overlap is seen, so a third edit is still compared
        // with all earlier ones. The issue names the later edit's start.
        for (std::int64_t p = range.start; p < range.end; ++p) {
          auto& mark = valueMark_[static_cast<std::size_t>(p)];
          if (mark == valueSerial_) sameValueOverlap = true;
          mark = valueSerial_;
        }
        if (sameValueOverlap) {
          issues.push_back(DefinitionIssue::overlap(option.id, option.id, start));
        }
        optionRanges.push_back(range);
      }
    }
    // Compared only with earlier options, since this option's ranges are not yet in earlier_.
    for (const auto& range : optionRanges) {
      if (const Range* other = firstEarlierOverlap(range, option.id)) {
        issues.push_back(DefinitionIssue::overlap(option.id, *other->option, range.start));
      }
    }
    for (const auto& range : optionRanges) {
      const auto index = static_cast<std::int32_t>(earlier_.size());
      earlier_.push_back(range);
      for (std::int64_t p = range.start; p < range.end; ++p) {
        auto& owner = firstOwner_[static_cast<std::size_t>(p)];
        if (owner < 0) owner = index;
      }
    }
  }

 private:
  // True when the range begins inside the protected header or ends inside the protected trailer.
  bool touchesProtected(const Range& range) const {
    return range.start < FirmwareDefinition::kProtectedHeaderLength ||
           range.end > size_ - FirmwareDefinition::kProtectedTrailerLength;
  }

  // The first range recorded for an earlier option of another id that
  // overlaps `range`.
  const Range* firstEarlierOverlap(const Range& range, const std::string& optionID) const {
    // Each byte keeps only its first owner, so the smallest owner over the range is the earliest
    // recorded range that overlaps it.
    std::int32_t first = -1;
    for (std::int64_t p = range.start; p < range.end; ++p) {
      const std::int32_t owner = firstOwner_[static_cast<std::size_t>(p)];
      if (owner >= 0 && (first < 0 || owner < first)) first = owner;
    }
    if (first < 0) return nullptr;
    if (*earlier_[static_cast<std::size_t>(first)].option != optionID) {
      return &earlier_[static_cast<std::size_t>(first)];
    }
    // The first one belongs to an earlier option of the same id (itself a
    // reported duplicate): look further, in recording order.
    for (const auto& candidate : earlier_) {
      // The table keeps one owner per byte, so a range of another option hidden behind a same-id
      // range is found only by this scan.
      if (*candidate.option != optionID && overlaps(candidate, range)) return &candidate;
    }
    return nullptr;
  }

  std::int64_t size_;
  // Per image byte, the index in earlier_ of the first range recorded over it, or -1.
  std::vector<std::int32_t> firstOwner_;
  // Per image byte, the serial of the last value with an edit there.
  std::vector<std::uint32_t> valueMark_;
  std::uint32_t valueSerial_ = 0;
  // Every in-range edit of the options checked so far, in recording order.
  std::vector<Range> earlier_;
};

// Counts both byte strings of every edit, including the stock value's. For example, a 2-byte slot
// whose stock value is one of three fitting palette items gives 3 × (2 + 2) = 12.
std::int64_t editBytes(const CustomizationOption& option) {
  std::int64_t total = 0;
  for (const auto& value : option.values) {
    for (const auto& edit : value.edits) {
      total += static_cast<std::int64_t>(edit.original.size() + edit.replacement.size());
    }
  }
  return total;
}

}  // namespace

std::optional<FirmwareDefinition> DefinitionFile::validate(
    std::vector<DefinitionIssue>& issues) const {
  // 1. The firmware section: all five checks run.
  auto vendorID = unsignedScalar<std::uint16_t>(firmware.vendorID);
  // A number too wide for its field is also reported as invalidHex: vendorID 0x10000, for example.
  if (!vendorID) issues.push_back(DefinitionIssue::invalidHex("firmware.vendorID"));
  auto productID = unsignedScalar<std::uint16_t>(firmware.productID);
  if (!productID) issues.push_back(DefinitionIssue::invalidHex("firmware.productID"));
  auto versionCode = unsignedScalar<std::uint16_t>(firmware.versionCode);
  if (!versionCode) issues.push_back(DefinitionIssue::invalidHex("firmware.versionCode"));
  auto crc = unsignedScalar<std::uint32_t>(firmware.crc32);
  if (!crc) issues.push_back(DefinitionIssue::invalidHex("firmware.crc32"));
  const bool sizeValid = firmware.size >= kMinimumImageSize && firmware.size <= kMaximumImageSize;
  if (!sizeValid) {
    issues.push_back(DefinitionIssue::malformed("firmware.size " + std::to_string(firmware.size)));
  }
  std::optional<FirmwareFingerprint> fingerprint;
  // The fingerprint exists only when all five checks passed; without it, validate stops before the
  // range checks.
  if (vendorID && productID && versionCode && crc && sizeValid) {
    fingerprint = FirmwareFingerprint{*vendorID,     *productID, *versionCode, firmware.catalogName,
                                      firmware.size, *crc};
  }

  // 2. Groups.
  std::vector<OptionGroup> optionGroups;
  std::set<std::string> groupIDs;
  for (const auto& group : groups) {
    // A repeated group id is reported, yet both groups stay in the list.
    if (!groupIDs.insert(group.id).second) issues.push_back(DefinitionIssue::duplicateID(group.id));
    optionGroups.push_back(OptionGroup{group.id, group.name, group.detail});
  }

  // 3. Palettes: a later palette of the same id replaces an earlier one.
  struct ReadItem {
    const PaletteItem* item;
    Bytes bytes;
  };
  std::unordered_map<std::string, std::vector<ReadItem>> paletteItems;
  std::set<std::string> paletteIDs;
  static const std::vector<Palette> kNoPalettes;
  for (const auto& palette : palettes ? *palettes : kNoPalettes) {
    if (!paletteIDs.insert(palette.id).second) {
      issues.push_back(DefinitionIssue::duplicateID(palette.id));
    }
    std::vector<ReadItem> items;
    for (const auto& item : palette.items) {
      auto bytes = parseHexBytes(item.bytes);
      if (!bytes) {
        // An unreadable item is reported and left out; the rest of its palette still loads.
        issues.push_back(DefinitionIssue::invalidHex("palettes." + palette.id + "." + item.id));
        continue;
      }
      items.push_back({&item, std::move(*bytes)});
    }
    // Assignment, so a duplicate palette's items replace the earlier ones for every slot that
    // names it.
    paletteItems[palette.id] = std::move(items);
  }

  // 4. Options.
  std::vector<CustomizationOption> accepted;
  std::set<std::string> acceptedIDs;
  std::int64_t totalEditBytes = 0;
  for (const auto& option : options) {
    // Only ids of options accepted so far count, so repeating a rejected option's id goes
    // unreported. A reported repeat is still built and may be accepted.
    if (acceptedIDs.count(option.id) != 0)
      issues.push_back(DefinitionIssue::duplicateID(option.id));
    // An unknown group is reported, but the option is still built.
    if (groupIDs.count(option.group) == 0) {
      issues.push_back(DefinitionIssue::unknownGroup(option.id, option.group));
    }
    OptionStability stability = OptionStability::experimental;
    if (option.stability) {
      auto parsed = parseOptionStability(*option.stability);
      if (!parsed) {
        issues.push_back(
            DefinitionIssue::malformed("option " + option.id + ": stability " + *option.stability));
        continue;
      }
      stability = *parsed;
    }
    if (option.values.has_value() == option.slot.has_value()) {
      issues.push_back(DefinitionIssue::malformed("option " + option.id +
                                                  " needs exactly one of values / slot"));
      continue;
    }

    CustomizationOption built{option.id, option.group, option.name, option.detail,
                              stability, {},           false};
    if (option.values) {
      if (option.values->empty()) {
        issues.push_back(DefinitionIssue::noValues(option.id));
        continue;
      }
      // Decided from the written values before any are dropped: one written value makes a toggle
      // even if its edits fail.
      built.isToggle = option.values->size() == 1;
      // The implicit stock value has no edits, so choosing it leaves the bytes alone.
      built.values.push_back(OptionValue{std::string(OptionValue::stockID), "", true, {}});
      // Seeded with the stock id, so a written value named "stock" is reported as a duplicate.
      std::set<std::string> valueIDs{std::string(OptionValue::stockID)};
      for (const auto& value : *option.values) {
        // A repeated value id is reported, yet the value is still added when its edits pass.
        if (valueIDs.count(value.id) != 0) {
          issues.push_back(DefinitionIssue::duplicateID(option.id + "." + value.id));
        }
        OptionValue builtValue{value.id, value.name, false, {}};
        bool everyEditPassed = true;
        for (const auto& edit : value.edits) {
          auto offset = scalarValue(edit.offset);
          std::optional<Bytes> original;
          std::optional<Bytes> replacement;
          // Each parse runs only if the one before succeeded, so an unreadable offset, original or
          // replacement all give the same invalidHex issue.
          if (offset) original = parseHexBytes(edit.original);
          if (original) replacement = parseHexBytes(edit.replacement);
          if (!replacement) {
            issues.push_back(DefinitionIssue::invalidHex("options." + option.id + "." + value.id));
            everyEditPassed = false;
            continue;
          }
          if (original->empty() || original->size() != replacement->size()) {
            issues.push_back(DefinitionIssue::lengthMismatch(option.id, value.id));
            everyEditPassed = false;
            continue;
          }
          builtValue.edits.push_back(
              ByteEdit{*offset, std::move(*original), std::move(*replacement)});
        }
        // A value with any failing edit is dropped whole and its id is not reserved. A value
        // without edits passes.
        if (everyEditPassed) {
          valueIDs.insert(value.id);
          built.values.push_back(std::move(builtValue));
        }
      }
    } else {
      const Slot& slot = *option.slot;
      auto palette = paletteItems.find(slot.palette);
      if (palette == paletteItems.end()) {
        issues.push_back(DefinitionIssue::unknownPalette(option.id, slot.palette));
        continue;
      }
      auto offset = scalarValue(slot.offset);
      std::optional<Bytes> stockBytes;
      if (offset) stockBytes = parseHexBytes(slot.original);
      // An empty original counts as unreadable here, not as a length mismatch.
      if (!stockBytes || stockBytes->empty()) {
        issues.push_back(DefinitionIssue::invalidHex("options." + option.id + ".slot"));
        continue;
      }
      // A guard against multiplying a large palette over many slots; checked
      // before the values are built.
      const auto fitting = std::count_if(
          palette->second.begin(), palette->second.end(),
          [&](const ReadItem& item) { return item.bytes.size() == stockBytes->size(); });
      // Division keeps the comparison from overflowing. Each fitting item becomes one edit of the
      // stock length in both byte strings, so fitting × 2 × length bounds what editBytes counts.
      // With 1000 bytes left and a 4-byte slot, at most 125 fitting items pass.
      if (static_cast<std::int64_t>(fitting) >
          (kMaximumEditBytes - totalEditBytes) /
              (2 * static_cast<std::int64_t>(stockBytes->size()))) {
        issues.push_back(
            DefinitionIssue::malformed("option " + option.id + ": too many edit bytes"));
        continue;
      }
      OptionValue stock{std::string(OptionValue::stockID), "", true, {}};
      std::vector<OptionValue> itemValues;
      for (const auto& item : palette->second) {
        if (item.bytes.size() != stockBytes->size()) {
          issues.push_back(DefinitionIssue::lengthMismatch(option.id, item.item->id));
          continue;
        }
        // An item equal to the stock bytes becomes the stock value, taking its id and name and an
        // edit that writes the bytes unchanged. If several items match, the last one wins. If none
        // does, the implicit stock value without edits stays.
        if (item.bytes == *stockBytes) {
          stock = OptionValue{
              item.item->id, item.item->name, true, {ByteEdit{*offset, *stockBytes, *stockBytes}}};
        } else {
          itemValues.push_back(OptionValue{
              item.item->id, item.item->name, false, {ByteEdit{*offset, *stockBytes, item.bytes}}});
        }
      }
      // Compares each item value with the stock value's id, which may come from a palette item.
      const bool clash = std::any_of(itemValues.begin(), itemValues.end(),
                                     [&](const OptionValue& v) { return v.id == stock.id; });
      if (clash) issues.push_back(DefinitionIssue::duplicateID(option.id + "." + stock.id));
      // The stock value goes first, then the items in palette order, as stockValue() expects;
      // isToggle stays false for a slot.
      built.values.push_back(std::move(stock));
      for (auto& value : itemValues) built.values.push_back(std::move(value));
    }

    const std::int64_t bytes = editBytes(built);
    // Written as a subtraction to avoid overflow. An option over the remaining budget is dropped,
    // and the budget stays unchanged.
    if (bytes > kMaximumEditBytes - totalEditBytes) {
      issues.push_back(DefinitionIssue::malformed("option " + option.id + ": too many edit bytes"));
      continue;
    }
    totalEditBytes += bytes;
    acceptedIDs.insert(built.id);
    accepted.push_back(std::move(built));
  }

  // 5. Edit ranges, against the image size of a valid fingerprint.
  if (!fingerprint) return std::nullopt;
  // With no edit bytes there are no ranges to check, and the per-byte tables are never allocated.
  if (totalEditBytes > 0) {
    RangeChecker ranges(fingerprint->size);
    // Runs in accepted order, so an overlap names the earlier accepted option as `other`.
    for (const auto& option : accepted) ranges.check(option, issues);
  }

  // Returned even when the range checks added issues; parse then refuses it.
  return FirmwareDefinition{
      id, name, notes, *fingerprint, std::move(optionGroups), std::move(accepted)};
}

}  // namespace orvane
