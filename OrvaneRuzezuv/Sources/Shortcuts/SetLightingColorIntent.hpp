#pragma once

#include <optional>
#include <string>

#include "OrvaneCore/Automation/SettingsRequest.hpp"
#include "Shortcuts/IntentResult.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/LightingColorOption.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// "设置灯光颜色": sets one profile to the random colour, a fixed colour, or
// the colour typed in `hex` (for `custom` only).
struct SetLightingColorIntent {
  LightingColorOption color = LightingColorOption::random;
  // Read for `custom` only: "#RRGGBB" or "RRGGBB", with blanks and tabs
  // around it allowed.
  std::optional<std::string> hex;
  // None: the profile active when the keyboard is written.
  std::optional<ProfileSlot> profile;
  std::optional<KeyboardEntity> keyboard;
  AutomationDependency automation;

  // The colour of the request. For `custom`: NeedsValueError for `hex` with
  // "请输入颜色，例如 #FF7200" when nothing but blanks and tabs was typed;
  // IntentFailure with the invalid-colour message, quoting `hex` as typed,
  // when the trimmed text is no colour.
  SettingsRequest::Color requestedColor() const;

  // "已更新配置 n：颜色 …"; the errors of requestedColor() before anything
  // else happens, then IntentFailure or CancellationError.
  IntentResult<> perform() const;
};

}  // namespace orvane
