#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Support/CaseAccess.hpp"

namespace orvane {

// The lighting and sleep change an automation caller asks for. An absent
// member leaves that setting unchanged. Values are carried exactly as given;
// keyboard automation checks them against the keyboard's model.
struct SettingsRequest {
  // A fixed colour (random colour off) or the random colour mode.
  struct Color : CaseAccess<Color> {
    struct Fixed {
      LEDColor color;
      friend bool operator==(const Fixed&, const Fixed&) = default;
    };
    struct Random {
      friend bool operator==(const Random&, const Random&) = default;
    };

    using Case = std::variant<Fixed, Random>;
    Case value = Random{};

    static Color fixed(LEDColor color) { return of(Fixed{color}); }
    static Color random() { return of(Random{}); }

    // A caller's text: "random" or "随机" in any letter case, or a
    // hexadecimal colour "#RRGGBB"/"RRGGBB", with blanks and tabs (not line
    // breaks) around it. Anything else throws AutomationError::invalidColor
    // carrying the text exactly as passed.
    static Color parse(std::string_view text);

    friend bool operator==(const Color&, const Color&) = default;
  };

  std::optional<std::string> effect;  // an effect name, looked up in the model's effects
  std::optional<std::int64_t> brightness;
  std::optional<std::int64_t> speed;
  std::optional<Color> color;
  std::optional<std::int64_t> sleepSeconds;      // 0: never
  std::optional<std::int64_t> deepSleepMinutes;  // 0: never

  // True when nothing is asked for.
  bool isEmpty() const {
    return !effect && !brightness && !speed && !color && !sleepSeconds && !deepSleepMinutes;
  }

  friend bool operator==(const SettingsRequest&, const SettingsRequest&) = default;
};

}  // namespace orvane
