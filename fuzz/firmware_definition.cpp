// Custom-firmware definition files, from the user's definitions folder:
// decoding, validation and what a valid definition promises to the code that
// patches with it.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "FuzzInput.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionFile.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

namespace {

// Aborting turns a broken guarantee into a crash the fuzzer reports, where a returned false would
// go unnoticed.
void require(bool condition) {
  if (!condition) std::abort();
}

// What validation guarantees of a definition it lets through.
void checkValid(const FirmwareDefinition& definition) {
  const std::int64_t size = definition.firmware.size;
  // The declared image size must lie within the format's bounds, since every edit range below is
  // checked against it.
  require(size >= DefinitionFile::kMinimumImageSize && size <= DefinitionFile::kMaximumImageSize);

  std::set<std::string> groupIDs;
  // insert(...).second is false for a repeated ID, so duplicate group IDs fail here.
  for (const auto& group : definition.groups) require(groupIDs.insert(group.id).second);

  std::set<std::string> optionIDs;
  // The image bytes each option edits, to prove that options never collide.
  std::unordered_map<std::int64_t, int> owner;
  int index = 0;
  for (const auto& option : definition.options) {
    require(optionIDs.insert(option.id).second);
    require(groupIDs.count(option.groupID) == 1);
    require(!option.values.empty() && option.values.front().isStock);
    // stockValue() must hand back the first value itself, not another value or a copy.
    require(&option.stockValue() == &option.values.front());
    for (const auto& value : option.values) {
      require(option.value(value.id) != nullptr);
      std::unordered_set<std::int64_t> used;
      for (const auto& edit : value.edits) {
        require(!edit.original.empty() && edit.original.size() == edit.replacement.size());
        const auto end = edit.offset + static_cast<std::int64_t>(edit.original.size());
        // Edits must stay clear of the protected header and trailer, ending no later than the size
        // minus the trailer length.
        require(edit.offset >= FirmwareDefinition::kProtectedHeaderLength &&
                end <= size - FirmwareDefinition::kProtectedTrailerLength);
        // No byte is edited twice within one value (used), and a byte may belong to several values
        // of one option but never to two options (owner maps each byte to the first option index
        // that edits it).
        for (auto p = edit.offset; p < end; ++p) {
          require(used.insert(p).second);
          require(owner.try_emplace(p, index).first->second == index);
        }
      }
    }
    ++index;
  }

  // Every option's last value chosen, plus one unknown choice.
  FirmwareSelections selections;
  for (const auto& option : definition.options) {
    selections[option.id] = option.values.back().id;
  }
  // Question marks are appended until no option has this ID, so the choice is truly unknown.
  std::string unknown = "?";
  while (definition.option(unknown) != nullptr) unknown += "?";
  selections[unknown] = "x";
  const auto resolved = definition.resolve(selections);
  // Every option resolves once and the extra selection is the only unknown.
  require(resolved.choices.size() == definition.options.size());
  require(resolved.unknown.size() == 1);
  // Resolved edits must come in offset order; equal offsets are allowed.
  std::int64_t previous = -1;
  for (const auto& edit : resolved.edits()) {
    require(edit.offset >= previous);
    previous = edit.offset;
  }
  (void)resolved.changedByteCount();
  const auto normalized = definition.normalizedSelections(selections, true);
  // Normalizing may leave at most one entry per option, so the unknown choice cannot survive, and
  // a second pass must change nothing.
  require(normalized.size() <= definition.options.size());
  require(definition.normalizedSelections(normalized, true) == normalized);
  for (const auto& group : definition.groups) (void)definition.optionsIn(group);
  (void)definition.protectedRanges();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The scalar and byte-text readers see the whole input as one text too.
  (void)parseHexInteger(fuzz::text({data, size}));
  (void)parseHexBytes(fuzz::text({data, size}));

  // A definition that parses must meet every check in checkValid; the error's what() is called
  // only to exercise message building.
  std::optional<FirmwareDefinition> parsed;
  try {
    parsed = FirmwareDefinition::parse({data, size}, "fuzz.orvanefw");
  } catch (const CustomFirmwareError& error) {
    (void)error.what();
  }
  if (parsed) checkValid(*parsed);

  // Validation never throws, whatever the schema; it reports.
  DefinitionFile file;
  try {
    // The JSON alone may fail to decode; then there is nothing to compare.
    file = DefinitionFile::decode({data, size});
  } catch (const JsonDecodingError&) {
    return 0;
  }
  std::vector<DefinitionIssue> issues;
  auto validated = file.validate(issues);
  for (const auto& issue : issues) (void)issue.description();
  if (file.schema == DefinitionFile::supportedSchema) {
    // For the supported schema, parsing succeeds exactly when validation reports no issues and
    // yields a definition, and both give the same one.
    require(parsed.has_value() == (issues.empty() && validated.has_value()));
    if (parsed) require(*parsed == *validated);
  }
  return 0;
}
