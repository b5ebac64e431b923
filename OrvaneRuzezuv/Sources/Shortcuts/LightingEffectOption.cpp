/*
 * Lists the sixteen effect options, each with an English raw value and a Chinese title. It also
 * turns an option into the effect text of a settings request by matching its English name against
 * the catalog of known lighting effects.
 */
#include "Shortcuts/LightingEffectOption.hpp"

#include "OrvaneCore/Domain/LightingEffect.hpp"

namespace orvane {

// Each case keeps its English name as a synonym, so both languages find it. Raw values may contain
// spaces ("Single Key", "RGB Static") and are matched exactly.
template <>
const OptionTable<LightingEffectOption>& optionTable<LightingEffectOption>() {
  using O = LightingEffectOption;
  static const OptionTable<O> table(
      "灯效", {
                  {O::wave, "Wave", {"波纹", {}, {"Wave"}}},
                  {O::spectrum, "Spectrum", {"光谱", {}, {"Spectrum", "彩虹"}}},
                  {O::breathing, "Breathing", {"呼吸", {}, {"Breathing", "呼吸灯"}}},
                  {O::rolling, "Rolling", {"霓虹", {}, {"Rolling"}}},
                  {O::curve, "Curve", {"曲线", {}, {"Curve"}}},
                  {O::scan, "Scan", {"折返", {}, {"Scan"}}},
                  {O::radiation, "Radiation", {"放射", {}, {"Radiation"}}},
                  {O::ripples, "Ripples", {"扩散", {}, {"Ripples"}}},
                  {O::singleKey, "Single Key", {"单点亮", {}, {"Single Key", "单键"}}},
                  {O::staticLight, "Static", {"常亮", {}, {"Static"}}},
                  {O::custom, "Custom", {"自定义", {}, {"Custom"}}},
                  {O::rainbowRain, "Rainbow Rain", {"彩虹雨", {}, {"Rainbow Rain"}}},
                  {O::rgbStatic, "RGB Static", {"RGB常亮", {}, {"RGB Static"}}},
                  {O::lightning, "Lightning", {"闪电", {}, {"Lightning"}}},
                  {O::flame, "Flame", {"火焰", {}, {"Flame"}}},
                  {O::battle, "Battle", {"对战", {}, {"Battle"}}},
              });
  return table;
}

// For example, singleKey has the raw value "Single Key". The first known effect whose englishName
// is "Single Key" supplies its name. If no known effect matches, "Single Key" itself is returned.
std::string effect(LightingEffectOption option) {
  const std::string& englishName = rawValue(option);
  for (const auto& known : LightingEffect::allKnown()) {
    if (known.englishName == englishName) return known.name;
  }
  return englishName;
}

}  // namespace orvane
