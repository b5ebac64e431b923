#pragma once

#include <cstdint>
#include <string>

#include "OrvaneCore/Automation/AutomationResult.hpp"
#include "OrvaneCore/Automation/KeyboardStatusReport.hpp"
#include "OrvaneCore/Automation/SettingsRequest.hpp"
#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ProfileField.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"

namespace orvane {

// One-line texts of a keyboard and of the outcome of an automation call, and
// the formatters they are built from; the control service, the shortcut
// actions and the screens share them. Pure functions.
namespace AutomationText {

// "灯效", "亮度", "速度", "颜色" (random colour and colour), "休眠时间", "深度休眠".
std::string fieldName(ProfileField field);
// "<model> 不支持修改<field>", "<model> 没有背光，不能设置<field>",
// "<model> 不支持设置颜色" or "<model> 不支持休眠设置".
std::string unsupportedFieldMessage(ProfileField field, const KeyboardModel& model);
// The message of a rejected request value; speed is a 0-based code shown on
// the user's 1-5 scale.
std::string outOfRangeMessage(ProfileField field, std::int64_t value);

// value + 1 in decimal, also for the largest value.
std::string plusOne(std::int64_t value);

std::string profileLabel(std::int64_t index);            // "配置 <index + 1>"
std::string brightnessName(std::int64_t level);          // LightingText::brightnessName
std::string speedText(std::int64_t code);                // "<code + 1> / 5"
std::string colorText(const ProfileSettings& settings);  // "随机颜色" or "#RRGGBB"
std::string durationText(std::int64_t value, std::string_view unit);  // "不休眠" for 0
std::string sleepText(std::int64_t seconds);                          // "<n> 秒"
std::string deepSleepText(std::int64_t minutes);                      // "<n> 分钟"
std::string effectName(std::uint8_t code, const KeyboardModel& model);
// "无背光" without lighting, else "<effect> · 亮度 <brightness>".
std::string profileSummary(const ProfileSettings& settings, const KeyboardModel& model);
// The status block's connection mode when the report has one, else the
// keyboard's transport text.
std::string connectionText(const KeyboardStatusReport& report);
// "<percent>%（充电中|未充电|充电状态未知）".
std::string batteryText(std::int64_t percent, const BatteryStatus::Charging& charging);

std::string statusSummary(const KeyboardStatusReport& report);
std::string batterySummary(const KeyboardSummary& keyboard, const BatteryStatus& battery);
std::string profileSwitched(const AutomationResult& result);
// One part per field the request holds, each showing the value stored now.
std::string settingsApplied(const AutomationResult& result, const SettingsRequest& request);
std::string presetApplied(std::string_view presetName, const AutomationResult& result);

}  // namespace AutomationText

}  // namespace orvane
