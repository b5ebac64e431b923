/*
 * Maps each section to its title text and symbol name with exhaustive switches, and finds a
 * section by its title by comparing against every section in sidebar order.
 */
#include "OrvaneFeatures/Support/KeyboardSection.hpp"

namespace orvane {

std::string_view rawValue(KeyboardSection section) {
  switch (section) {
    case KeyboardSection::info:
      return "概览";
    case KeyboardSection::configuration:
      return "灯光与配置档";
    case KeyboardSection::keyTest:
      return "按键测试";
    case KeyboardSection::firmware:
      return "固件升级";
    case KeyboardSection::customFirmware:
      return "自定义固件";
  }
  // Reached only for a value outside the enumerators, which falls back to the first section's
  // title.
  return "概览";
}

std::string_view systemImage(KeyboardSection section) {
  switch (section) {
    case KeyboardSection::info:
      return "gauge.with.dots.needle.67percent";
    case KeyboardSection::configuration:
      return "lightbulb.led";
    case KeyboardSection::keyTest:
      return "keyboard";
    case KeyboardSection::firmware:
      return "arrow.down.circle";
    case KeyboardSection::customFirmware:
      return "flask";
  }
  // Same fallback as rawValue: the first section's symbol.
  return "gauge.with.dots.needle.67percent";
}

bool isExperimental(KeyboardSection section) { return section == KeyboardSection::customFirmware; }

// Returns the first section in kAllKeyboardSections whose title compares equal.
std::optional<KeyboardSection> keyboardSectionFromRawValue(std::string_view text) {
  for (KeyboardSection section : kAllKeyboardSections) {
    if (rawValue(section) == text) return section;
  }
  return std::nullopt;
}

}  // namespace orvane
