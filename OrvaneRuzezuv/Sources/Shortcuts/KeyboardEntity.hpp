#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "Shortcuts/DisplayRepresentation.hpp"

namespace orvane {

// A keyboard as the shortcut actions name it: one that is connected now, or
// one that a saved shortcut remembers by its identifier text. A saved
// shortcut keeps only `id`; whether the keyboard can be reached is decided
// when an action runs.
struct KeyboardEntity {
  static constexpr std::string_view typeDisplayName = "ORVANE 键盘";

  std::string id;      // the keyboard identifier text, "%04X:%04X@%08X"
  std::string name;    // what the keyboard is called where it is picked
  std::string detail;  // tells keyboards of one model apart

  // A connected keyboard: its identifier text, display name, and its
  // transport, " · " and location ID ("%08X") as detail.
  static KeyboardEntity connected(const KeyboardSummary& keyboard);

  // The entity for an identifier text: the first connected keyboard whose
  // identifier text equals it exactly; else, when the text parses as a
  // keyboard identifier (hexadecimal digits of either case), a keyboard that
  // is not connected, named by its catalog model (or "ORVANE 键盘") followed
  // by "（未连接）", with the location ID alone as detail and the text kept
  // as it was given; else none.
  static std::optional<KeyboardEntity> forIdentifier(std::string_view identifier,
                                                     const std::vector<KeyboardSummary>& connected);

  // Title `name`, subtitle `detail`.
  DisplayRepresentation displayRepresentation() const;

  // `id` parsed; none when it is no keyboard identifier, which the actions
  // treat as if no keyboard had been chosen.
  std::optional<KeyboardID> keyboardID() const { return KeyboardID::parse(id); }

  friend bool operator==(const KeyboardEntity&, const KeyboardEntity&) = default;
};

}  // namespace orvane
