#pragma once

#include <string>

#include "Shortcuts/OptionTable.hpp"

namespace orvane {

// A lighting effect as the shortcut actions offer it, for every model at
// once; the raw value is the effect's English name as the model catalog
// spells it ("Wave", "Single Key", "Static", "RGB Static").
enum class LightingEffectOption {
  wave,
  spectrum,
  breathing,
  rolling,
  curve,
  scan,
  radiation,
  ripples,
  singleKey,
  staticLight,
  custom,
  rainbowRain,
  rgbStatic,
  lightning,
  flame,
  battle,
};

template <>
const OptionTable<LightingEffectOption>& optionTable<LightingEffectOption>();

// The effect text of a settings request: the Chinese name of the catalog's
// first effect with this English name, else the English name itself. Keyboard
// automation resolves it against the chosen keyboard's own model, so that
// one option serves models that give the effect different codes.
std::string effect(LightingEffectOption option);

}  // namespace orvane
