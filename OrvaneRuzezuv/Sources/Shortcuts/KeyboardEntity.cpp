/*
 * Builds the keyboard entities the shortcuts show and remember: from a connected keyboard's
 * summary, or from an identifier text that is matched against the connected keyboards or parsed
 * and named from the model catalog.
 */
#include "Shortcuts/KeyboardEntity.hpp"

#include <cstdio>

#include "OrvaneCore/Domain/KeyboardModel.hpp"

namespace orvane {

namespace {

std::string locationDigits(std::uint32_t locationID) {
  // "%08X" writes at most eight upper-case hex digits and the terminator, so 16 bytes are enough;
  // for example, 0x1A2B becomes "00001A2B".
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(locationID));
  return digits;
}

}  // namespace

KeyboardEntity KeyboardEntity::connected(const KeyboardSummary& keyboard) {
  return {keyboard.id.description(), keyboard.displayName(),
          keyboard.transport + " · " + locationDigits(keyboard.id.locationID)};
}

std::optional<KeyboardEntity> KeyboardEntity::forIdentifier(
    std::string_view identifier, const std::vector<KeyboardSummary>& connected) {
  // The identifier must match exactly, and the first match wins. A lower-case text therefore falls
  // through to the parse below.
  for (const auto& keyboard : connected) {
    if (keyboard.id.description() == identifier) return KeyboardEntity::connected(keyboard);
  }
  const auto parsed = KeyboardID::parse(identifier);
  if (!parsed) return std::nullopt;
  const KeyboardModel* model = KeyboardModel::findRow(parsed->vendorID, parsed->productID);
  const std::string name = model ? model->name : std::string(typeDisplayName);
  // Only a connected keyboard reports its transport, so the detail here is the location alone. The
  // identifier is kept exactly as it was given.
  return KeyboardEntity{std::string(identifier), name + "（未连接）",
                        locationDigits(parsed->locationID)};
}

DisplayRepresentation KeyboardEntity::displayRepresentation() const { return {name, detail, {}}; }

}  // namespace orvane
