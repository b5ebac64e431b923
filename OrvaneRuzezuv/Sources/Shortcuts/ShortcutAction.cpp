/*
 * Builds the fixed table of shortcut action descriptions that the rest of the shortcut layer reads
 * by action. Each entry pairs an action with its intent type name, title, summary sentence and
 * parameters. describe() finds an entry by using the action's enumerator position as the vector
 * index. The table is a function-local static, built once on first call and shared by reference
 * afterwards.
 */
#include "Shortcuts/ShortcutAction.hpp"

#include <algorithm>

namespace orvane {

namespace {

using A = ShortcutAction;

// The stepper range shared by both sleep-timer parameters; it only bounds what the stepper offers,
// 0 through 300.
constexpr ClosedIntRange kTimerStepper{0, 300};

// The optional keyboard parameter; every entry in the table ends its parameter list with it.
ShortcutParameter keyboard() {
  return {"keyboard", "键盘", "不选时使用唯一连接的键盘", true, std::nullopt};
}

ShortcutParameter profileToChange() {
  return {"profile", "配置档", "不选时修改当前配置档", true, std::nullopt};
}

// A parameter that must be filled in: it has no description and no stepper.
ShortcutParameter required(std::string name, std::string title) {
  return {std::move(name), std::move(title), std::nullopt, false, std::nullopt};
}

}  // namespace

// Also true for an empty parameter list, as all_of is; every entry below has at least one
// parameter.
bool ShortcutActionDescription::runsWithoutValues() const {
  return std::all_of(parameters.begin(), parameters.end(),
                     [](const ShortcutParameter& parameter) { return parameter.isOptional; });
}

const std::vector<ShortcutActionDescription>& shortcutActions() {
  // Entries are listed in enumerator order, which describe() depends on; in each entry
  // listedParameters holds exactly the parameters the summary does not place.
  static const std::vector<ShortcutActionDescription> list{
      {A::getKeyboardStatus,
       "GetKeyboardStatusIntent",
       "获取键盘状态",
       "获取键盘状态",
       {keyboard()},
       {"keyboard"}},
      {A::getBattery,
       "GetBatteryIntent",
       "获取键盘电量",
       "获取键盘电量",
       {keyboard()},
       {"keyboard"}},
      {A::switchProfile,
       "SwitchProfileIntent",
       "切换配置档",
       "切换到{profile}",
       {required("profile", "配置档"), keyboard()},
       {"keyboard"}},
      {A::setLightingEffect,
       "SetLightingEffectIntent",
       "设置灯效",
       "把灯效设为{effect}",
       {required("effect", "灯效"), profileToChange(), keyboard()},
       {"profile", "keyboard"}},
      {A::setBrightness,
       "SetBrightnessIntent",
       "设置背光亮度",
       "把背光亮度设为{brightness}",
       {required("brightness", "亮度"), profileToChange(), keyboard()},
       {"profile", "keyboard"}},
      {A::turnOffBacklight,
       "TurnOffBacklightIntent",
       "关闭背光",
       "关闭背光",
       {profileToChange(), keyboard()},
       {"profile", "keyboard"}},
      {A::setLightingSpeed,
       "SetLightingSpeedIntent",
       "设置灯效速度",
       "把灯效速度设为{speed}",
       {required("speed", "速度"), profileToChange(), keyboard()},
       {"profile", "keyboard"}},
      {A::setLightingColor,
       "SetLightingColorIntent",
       "设置灯光颜色",
       "把灯光颜色设为{color}",
       {required("color", "颜色"),
        {"hex", "十六进制颜色", "选「自定义颜色」时填写，例如 #FF7200", true, std::nullopt},
        profileToChange(),
        keyboard()},
       {"hex", "profile", "keyboard"}},
      {A::setSleepTimers,
       "SetSleepTimersIntent",
       "设置休眠时间",
       "把休眠设为{sleepSeconds}秒、深度休眠{deepSleepMinutes}分钟",
       {{"sleepSeconds", "休眠（秒）", "0 为不休眠，否则 30–300 秒", true, kTimerStepper},
        {"deepSleepMinutes", "深度休眠（分钟）", "0 为不休眠，否则 15–300 分钟", true,
         kTimerStepper},
        profileToChange(),
        keyboard()},
       {"profile", "keyboard"}},
      {A::applyPreset,
       "ApplyPresetIntent",
       "载入灯光预设",
       "载入预设{preset}",
       {required("preset", "预设"),
        {"profile", "配置档", "不选时载入当前配置档", true, std::nullopt},
        keyboard()},
       {"profile", "keyboard"}},
  };
  return list;
}

const ShortcutActionDescription& describe(ShortcutAction action) {
  // Indexes by enumerator value: setBrightness is 4 and selects the fifth entry; at() throws
  // std::out_of_range for a value past the table.
  return shortcutActions().at(static_cast<std::size_t>(action));
}

}  // namespace orvane
