#pragma once

#include <string>

namespace orvane {

// What a shortcut action answers: a value a shortcut can use further, and
// the dialog text that is shown or spoken.
template <class Value = void>
struct IntentResult {
  Value value;
  std::string dialog;

  friend bool operator==(const IntentResult&, const IntentResult&) = default;
};

// An action that answers with its dialog only.
template <>
struct IntentResult<void> {
  std::string dialog;

  friend bool operator==(const IntentResult&, const IntentResult&) = default;
};

}  // namespace orvane
