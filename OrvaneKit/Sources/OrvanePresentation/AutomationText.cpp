/*
 * Builds the Chinese one-line texts for keyboard status and automation outcomes. Profile indexes
 * and speed codes are 0-based and are shown 1-based through plusOne. Summaries join their parts
 * with a middle dot or a Chinese comma. Each result text takes its profile number from the result
 * and its values from the settings stored now, and leaves out the bracketed summary when the
 * result has none.
 */
#include "OrvanePresentation/AutomationText.hpp"

#include <limits>
#include <vector>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvaneCore/Support/Joined.hpp"
#include "OrvanePresentation/DomainLabels.hpp"
#include "OrvanePresentation/LightingText.hpp"

namespace orvane::AutomationText {

// The largest int64 cannot take + 1 without overflow, so its successor is returned as a literal;
// every other value is incremented, e.g. 0 gives "1".
std::string plusOne(std::int64_t value) {
  if (value == std::numeric_limits<std::int64_t>::max()) return "9223372036854775808";
  return std::to_string(value + 1);
}

std::string fieldName(ProfileField field) {
  switch (field) {
    case ProfileField::effect:
      return "灯效";
    case ProfileField::brightness:
      return "亮度";
    case ProfileField::speed:
      return "速度";
    case ProfileField::randomColor:
    // Random colour is reported under the same name as colour.
    case ProfileField::color:
      return "颜色";
    case ProfileField::sleepSeconds:
      return "休眠时间";
    case ProfileField::deepSleepMinutes:
      return "深度休眠";
  }
  // Reached only for a value outside the listed enumerators; gives an empty name.
  return "";
}

std::string unsupportedFieldMessage(ProfileField field, const KeyboardModel& model) {
  switch (field) {
    case ProfileField::effect:
    case ProfileField::brightness:
    case ProfileField::speed:
      // Lighting fields on a model without backlight get a message saying so rather than a plain
      // refusal.
      if (model.lighting == KeyboardModel::Lighting::none) {
        return model.name + " 没有背光，不能设置" + fieldName(field);
      }
      return model.name + " 不支持修改" + fieldName(field);
    case ProfileField::randomColor:
    case ProfileField::color:
      return model.name + " 不支持设置颜色";
    case ProfileField::sleepSeconds:
    case ProfileField::deepSleepMinutes:
      // Both sleep fields fall through to the shared sleep message below.
      break;
  }
  return model.name + " 不支持休眠设置";
}

std::string outOfRangeMessage(ProfileField field, std::int64_t value) {
  const std::string shown = std::to_string(value);
  switch (field) {
    case ProfileField::brightness:
      return "亮度须为 0–4（灭到全亮），收到 " + shown;
    case ProfileField::speed:
      // Speed arrives as a 0-based code, so it is shown shifted: code 5 reads "收到 6" against the
      // 1–5 range.
      return "速度须为 1–5，收到 " + plusOne(value);
    case ProfileField::sleepSeconds:
      return "休眠时间须为 0（不休眠）或 30–300 秒，收到 " + shown;
    case ProfileField::deepSleepMinutes:
      return "深度休眠须为 0（不休眠）或 15–300 分钟，收到 " + shown;
    case ProfileField::effect:
    case ProfileField::randomColor:
    case ProfileField::color:
      break;
  }
  // Fields without a range message get a generic invalid-value text built from their name.
  return fieldName(field) + "的值 " + shown + " 无效";
}

std::string profileLabel(std::int64_t index) { return "配置 " + plusOne(index); }

std::string brightnessName(std::int64_t level) { return LightingText::brightnessName(level); }

// Speed code 2 reads "3 / 5".
std::string speedText(std::int64_t code) { return plusOne(code) + " / 5"; }

std::string colorText(const ProfileSettings& settings) {
  return settings.randomColor ? std::string("随机颜色") : settings.color.description();
}

std::string durationText(std::int64_t value, std::string_view unit) {
  // Zero means sleep is off, whatever the unit.
  if (value == 0) return "不休眠";
  return std::to_string(value) + std::string(unit);
}

std::string sleepText(std::int64_t seconds) { return durationText(seconds, " 秒"); }

std::string deepSleepText(std::int64_t minutes) { return durationText(minutes, " 分钟"); }

std::string effectName(std::uint8_t code, const KeyboardModel& model) {
  return orvane::effectName(model, code);
}

std::string profileSummary(const ProfileSettings& settings, const KeyboardModel& model) {
  if (model.lighting == KeyboardModel::Lighting::none) return "无背光";
  return effectName(settings.effect, model) + " · 亮度 " + brightnessName(settings.brightness);
}

std::string connectionText(const KeyboardStatusReport& report) {
  // Prefers the mode from the snapshot's status block; without a snapshot or status it falls back
  // to the keyboard's transport text.
  if (report.snapshot && report.snapshot->status) return text(report.snapshot->status->mode);
  return transportText(report.keyboard);
}

std::string batteryText(std::int64_t percent, const BatteryStatus::Charging& charging) {
  // Starts from unknown, and only the two recognised charging states override it.
  std::string state = "充电状态未知";
  if (charging.is<BatteryCharging::Charging>()) state = "充电中";
  if (charging.is<BatteryCharging::NotCharging>()) state = "未充电";
  return std::to_string(percent) + "%（" + state + "）";
}

std::string statusSummary(const KeyboardStatusReport& report) {
  // Parts in order: name, battery when known, connection, firmware, then the active profile and
  // its summary, or a note that no configuration interface was found.
  std::vector<std::string> parts{report.keyboard.displayName()};
  if (report.snapshot && report.snapshot->battery) {
    const auto& battery = *report.snapshot->battery;
    parts.push_back("电量 " + batteryText(battery.percent, battery.charging));
  }
  parts.push_back(connectionText(report));
  parts.push_back("固件 " + FirmwareVersion{report.keyboard.releaseNumber}.description());
  if (report.snapshot) {
    const auto& configuration = report.snapshot->configuration;
    parts.push_back(profileLabel(configuration.activeProfile));
    parts.push_back(profileSummary(configuration.activeProfileConfig().settings(), report.model));
  } else {
    parts.push_back("没有配置接口，读不到配置（请用 USB 线或 2.4G 接收器连接）");
  }
  return joined(parts, " · ");
}

std::string batterySummary(const KeyboardSummary& keyboard, const BatteryStatus& battery) {
  return keyboard.displayName() + " 电量 " + batteryText(battery.percent, battery.charging);
}

std::string profileSwitched(const AutomationResult& result) {
  const std::string head = "已切换到配置 " + plusOne(result.profile);
  if (auto settings = result.settings()) {
    return head + "（" + profileSummary(*settings, result.model) + "）";
  }
  return head;
}

std::string settingsApplied(const AutomationResult& result, const SettingsRequest& request) {
  const std::string head = "已更新配置 " + plusOne(result.profile);
  const auto settings = result.settings();
  // Without stored settings the head stands alone, with no colon.
  if (!settings) return head;
  // Only fields present in the request are listed, in fixed order, each with the value read back
  // from the stored settings rather than the requested one.
  std::vector<std::string> parts;
  if (request.effect) parts.push_back("灯效 " + effectName(settings->effect, result.model));
  if (request.brightness) parts.push_back("亮度 " + brightnessName(settings->brightness));
  if (request.speed) parts.push_back("速度 " + speedText(settings->speed));
  if (request.color) parts.push_back("颜色 " + colorText(*settings));
  if (request.sleepSeconds) parts.push_back("休眠 " + sleepText(settings->sleepSeconds));
  if (request.deepSleepMinutes) {
    parts.push_back("深度休眠 " + deepSleepText(settings->deepSleepMinutes));
  }
  return head + "：" + joined(parts, "，");
}

std::string presetApplied(std::string_view presetName, const AutomationResult& result) {
  const std::string head =
      "已把预设「" + std::string(presetName) + "」载入配置 " + plusOne(result.profile);
  if (auto settings = result.settings()) {
    return head + "（" + profileSummary(*settings, result.model) + "）";
  }
  return head;
}

}  // namespace orvane::AutomationText
