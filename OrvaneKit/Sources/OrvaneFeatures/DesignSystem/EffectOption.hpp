#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// One tile of the effect grid. The effect code is its identity.
struct EffectOption {
  std::uint8_t id = 0;
  std::string name;    // the effect's Chinese name, shown and announced
  std::string symbol;  // a symbol name (see SymbolIcon)
  bool isSelected = false;

  // The symbol that stands for an effect, by its English name compared as
  // exact text; any name without a symbol of its own gets "sparkles".
  static std::string symbolFor(std::string_view englishName);

  friend bool operator==(const EffectOption&, const EffectOption&) = default;
};

}  // namespace orvane
