#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace orvane {

// The sections of a keyboard's page in the main window, in the sidebar's
// order. The per-keyboard feature keeps the selected one in its state (as
// KeyboardFeature::Section); the device information screen asks it to show
// another.
//
// The raw value of a section is its Chinese title itself, which is also its
// identifier: there is no separate key text.
enum class KeyboardSection { info, configuration, keyTest, firmware, customFirmware };

// Every section in declaration order, the order the sidebar lists them.
inline constexpr std::array<KeyboardSection, 5> kAllKeyboardSections{
    KeyboardSection::info, KeyboardSection::configuration, KeyboardSection::keyTest,
    KeyboardSection::firmware, KeyboardSection::customFirmware};

// "概览", "灯光与配置档", "按键测试", "固件升级", "自定义固件".
std::string_view rawValue(KeyboardSection section);
// The sidebar's label: the raw value.
inline std::string_view title(KeyboardSection section) { return rawValue(section); }
// The identifier in lists: the raw value.
inline std::string_view id(KeyboardSection section) { return rawValue(section); }
// The symbol drawn beside the title, by its symbol name.
std::string_view systemImage(KeyboardSection section);
// Only the custom-firmware section, which the page lists only while the
// experimental switch is on or an installation runs.
bool isExperimental(KeyboardSection section);

// The section whose raw value is exactly `text` (byte for byte: no case
// folding, no trimming); none for any other text.
std::optional<KeyboardSection> keyboardSectionFromRawValue(std::string_view text);

}  // namespace orvane

// A section hashes as its raw value text, and nothing else.
template <>
struct std::hash<orvane::KeyboardSection> {
  std::size_t operator()(orvane::KeyboardSection section) const noexcept {
    return std::hash<std::string_view>{}(orvane::rawValue(section));
  }
};
