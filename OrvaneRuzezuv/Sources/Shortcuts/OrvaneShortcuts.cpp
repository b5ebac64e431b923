/*
 * Holds the static table of nine app shortcuts, builds phrase text from its parts, and looks
 * shortcuts up by name. find() searches the table linearly. runnable() adds the checks a desktop
 * action needs and reports failures as ShortcutArgumentError on the "name" argument. The pointers
 * and references returned point into the static table, so they stay valid for the life of the
 * program.
 */
#include "Shortcuts/OrvaneShortcuts.hpp"

#include "Shortcuts/ShortcutArgumentError.hpp"

namespace orvane {

// For example, leading "用", name "ORVANE Ruzezuv", literal "切换到" and parameter "profile" give
// "用ORVANE Ruzezuv切换到{profile}". Given parameterText "配置 1", the result ends in "配置 1" instead.
// For a phrase without a parameter, parameterText is ignored.
std::string AppShortcutPhrase::text(std::string_view applicationName,
                                    std::optional<std::string_view> parameterText) const {
  std::string result = leading + std::string(applicationName) + literal;
  if (parameter) {
    result += parameterText ? std::string(*parameterText) : "{" + *parameter + "}";
  }
  return result;
}

namespace OrvaneShortcuts {

namespace {

using A = ShortcutAction;

// say() has no leading word and sayWith() leads with "用". The two-argument forms append the named
// parameter at the end of the phrase.
AppShortcutPhrase say(std::string literal) { return {"", std::move(literal), std::nullopt}; }
AppShortcutPhrase sayWith(std::string literal) { return {"用", std::move(literal), std::nullopt}; }
AppShortcutPhrase say(std::string literal, std::string parameter) {
  return {"", std::move(literal), std::move(parameter)};
}
AppShortcutPhrase sayWith(std::string literal, std::string parameter) {
  return {"用", std::move(literal), std::move(parameter)};
}

}  // namespace

// Names must be unique, because find() returns the first match. The order here is the order in
// which shortcuts are offered. "lighting-speed" has two phrases; every other shortcut has three.
const std::vector<AppShortcut>& appShortcuts() {
  static const std::vector<AppShortcut> list{
      {"keyboard-status",
       A::getKeyboardStatus,
       {say("键盘状态"), sayWith("查看键盘状态"), say("现在是什么灯效")},
       "键盘状态",
       "keyboard"},
      {"keyboard-battery",
       A::getBattery,
       {say("键盘电量"), sayWith("查看键盘电量"), say("还剩多少电")},
       "键盘电量",
       "battery.75percent"},
      {"switch-profile",
       A::switchProfile,
       {sayWith("切换到", "profile"), say("切换到", "profile"), say("切换配置档")},
       "切换配置档",
       "square.stack.3d.up"},
      {"lighting-effect",
       A::setLightingEffect,
       {sayWith("把灯效换成", "effect"), say("灯效", "effect"), say("换个灯效")},
       "设置灯效",
       "sparkles"},
      {"backlight-brightness",
       A::setBrightness,
       {sayWith("把背光调到", "brightness"), say("亮度", "brightness"), say("调整背光亮度")},
       "背光亮度",
       "sun.max"},
      {"backlight-off",
       A::turnOffBacklight,
       {sayWith("关闭背光"), say("关灯"), say("关闭键盘背光")},
       "关闭背光",
       "lightbulb.slash"},
      {"lighting-color",
       A::setLightingColor,
       {sayWith("把灯光换成", "color"), say("灯光颜色", "color"), say("换个颜色")},
       "灯光颜色",
       "paintpalette"},
      {"lighting-speed",
       A::setLightingSpeed,
       {sayWith("把灯效速度调到", "speed"), say("灯效速度")},
       "灯效速度",
       "gauge.with.dots.needle.50percent"},
      {"load-preset",
       A::applyPreset,
       {sayWith("载入预设", "preset"), say("预设", "preset"), say("载入灯光预设")},
       "载入预设",
       "tray.and.arrow.down"},
  };
  return list;
}

// Compares the name exactly, including case.
const AppShortcut* find(std::string_view name) {
  for (const auto& shortcut : appShortcuts()) {
    if (shortcut.name == name) return &shortcut;
  }
  return nullptr;
}

const AppShortcut& runnable(std::string_view name) {
  const AppShortcut* shortcut = find(name);
  // An unknown name is quoted in the message.
  if (!shortcut) {
    throw ShortcutArgumentError("name",
                                "没有名为" + ShortcutArgumentError::quoted(name) + "的快捷指令");
  }
  // A shortcut that exists but whose action cannot run with every parameter empty is refused here,
  // naming its short title.
  if (!shortcut->isParameterless()) {
    throw ShortcutArgumentError(
        "name", "快捷指令「" + shortcut->shortTitle + "」需要先填写参数，不能直接运行");
  }
  return *shortcut;
}

}  // namespace OrvaneShortcuts

}  // namespace orvane
