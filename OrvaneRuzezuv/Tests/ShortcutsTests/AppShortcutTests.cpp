#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Shortcuts/OrvaneShortcuts.hpp"
#include "Shortcuts/ShortcutAction.hpp"

namespace orvane {
namespace {

std::vector<std::string> phrases(const AppShortcut& shortcut) {
  std::vector<std::string> result;
  for (const auto& phrase : shortcut.phrases) result.push_back(phrase.text("{app}"));
  return result;
}

TEST(AppShortcuts, NineShortcutsWithTheirPhrasesTitlesAndSymbols) {
  struct Row {
    ShortcutAction action;
    std::vector<std::string> phrases;
    std::string shortTitle;
    std::string symbol;
  };
  using A = ShortcutAction;
  const std::vector<Row> rows = {
      {A::getKeyboardStatus,
       {"{app}键盘状态", "用{app}查看键盘状态", "{app}现在是什么灯效"},
       "键盘状态",
       "keyboard"},
      {A::getBattery,
       {"{app}键盘电量", "用{app}查看键盘电量", "{app}还剩多少电"},
       "键盘电量",
       "battery.75percent"},
      {A::switchProfile,
       {"用{app}切换到{profile}", "{app}切换到{profile}", "{app}切换配置档"},
       "切换配置档",
       "square.stack.3d.up"},
      {A::setLightingEffect,
       {"用{app}把灯效换成{effect}", "{app}灯效{effect}", "{app}换个灯效"},
       "设置灯效",
       "sparkles"},
      {A::setBrightness,
       {"用{app}把背光调到{brightness}", "{app}亮度{brightness}", "{app}调整背光亮度"},
       "背光亮度",
       "sun.max"},
      {A::turnOffBacklight,
       {"用{app}关闭背光", "{app}关灯", "{app}关闭键盘背光"},
       "关闭背光",
       "lightbulb.slash"},
      {A::setLightingColor,
       {"用{app}把灯光换成{color}", "{app}灯光颜色{color}", "{app}换个颜色"},
       "灯光颜色",
       "paintpalette"},
      {A::setLightingSpeed,
       {"用{app}把灯效速度调到{speed}", "{app}灯效速度"},
       "灯效速度",
       "gauge.with.dots.needle.50percent"},
      {A::applyPreset,
       {"用{app}载入预设{preset}", "{app}预设{preset}", "{app}载入灯光预设"},
       "载入预设",
       "tray.and.arrow.down"},
  };
  const auto& shortcuts = OrvaneShortcuts::appShortcuts();
  ASSERT_EQ(shortcuts.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(shortcuts[i].name);
    EXPECT_EQ(shortcuts[i].action, rows[i].action);
    EXPECT_EQ(phrases(shortcuts[i]), rows[i].phrases);
    EXPECT_EQ(shortcuts[i].shortTitle, rows[i].shortTitle);
    EXPECT_EQ(shortcuts[i].systemImageName, rows[i].symbol);
    // A phrase that names a parameter names the action's first one.
    for (const auto& phrase : shortcuts[i].phrases) {
      if (phrase.parameter) {
        EXPECT_EQ(*phrase.parameter, describe(shortcuts[i].action).parameters.front().name);
      }
    }
  }
  EXPECT_EQ(OrvaneShortcuts::shortcutTileColor, "red");
  EXPECT_EQ(shortcuts[0].phrases[0].text("ORVANE Ruzezuv"), "ORVANE Ruzezuv键盘状态");
  EXPECT_EQ(shortcuts[4].phrases[0].text("X", "全亮"), "用X把背光调到全亮");
}

TEST(AppShortcuts, OnlyStatusBatteryAndBacklightOffRunWithoutValues) {
  std::vector<std::string> parameterless;
  for (const auto& shortcut : OrvaneShortcuts::appShortcuts()) {
    if (shortcut.isParameterless()) parameterless.push_back(shortcut.name);
    EXPECT_EQ(OrvaneShortcuts::find(shortcut.name), &shortcut);
  }
  EXPECT_EQ(parameterless,
            (std::vector<std::string>{"keyboard-status", "keyboard-battery", "backlight-off"}));
  EXPECT_EQ(OrvaneShortcuts::find("sleep-timers"), nullptr);
}

TEST(ShortcutActions, TitlesSummariesAndParameters) {
  const auto& actions = shortcutActions();
  ASSERT_EQ(actions.size(), 10u);
  for (std::size_t i = 0; i < actions.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(actions[i].action), i);
  }
  using A = ShortcutAction;
  EXPECT_EQ(describe(A::setBrightness).title, "设置背光亮度");
  EXPECT_EQ(describe(A::setSleepTimers).summary,
            "把休眠设为{sleepSeconds}秒、深度休眠{deepSleepMinutes}分钟");
  EXPECT_EQ(describe(A::applyPreset).parameters[1].description, "不选时载入当前配置档");
  EXPECT_EQ(describe(A::turnOffBacklight).parameters[0].description, "不选时修改当前配置档");
  EXPECT_EQ(describe(A::setLightingColor).parameters[1].description,
            "选「自定义颜色」时填写，例如 #FF7200");
  EXPECT_EQ(describe(A::setSleepTimers).parameters[0].stepperRange, (ClosedIntRange{0, 300}));
  for (const auto& action : actions) {
    EXPECT_EQ(action.parameters.back().title, "键盘");
    EXPECT_EQ(action.parameters.back().description, "不选时使用唯一连接的键盘");
  }
  EXPECT_TRUE(describe(A::setSleepTimers).runsWithoutValues());
  EXPECT_FALSE(describe(A::switchProfile).runsWithoutValues());
}

// The desktop file: its groups and keys, in order.
std::map<std::string, std::map<std::string, std::string>> readDesktopFile(const std::string& path) {
  std::ifstream file(path);
  std::map<std::string, std::map<std::string, std::string>> groups;
  std::string line;
  std::string group;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      EXPECT_EQ(groups.count(group), 0u) << "group twice: " << group;
      groups[group];
      continue;
    }
    const auto equals = line.find('=');
    EXPECT_NE(equals, std::string::npos) << line;
    EXPECT_FALSE(group.empty()) << line;
    groups[group][line.substr(0, equals)] = line.substr(equals + 1);
  }
  return groups;
}

TEST(AppShortcuts, DesktopFileListsTheParameterlessShortcuts) {
  const auto groups = readDesktopFile(std::string(ORVANE_SOURCE_DIR) +
                                      "/packaging/desktop/com.orvane.OrvaneRuzezuv.desktop.in");
  ASSERT_TRUE(groups.count("Desktop Entry"));
  const auto& entry = groups.at("Desktop Entry");
  EXPECT_EQ(entry.at("Type"), "Application");
  EXPECT_EQ(entry.at("Name"), std::string(OrvaneShortcuts::applicationName));
  const std::string program = entry.at("Exec");

  std::string listed;
  std::size_t actions = 0;
  for (const auto& shortcut : OrvaneShortcuts::appShortcuts()) {
    if (!shortcut.isParameterless()) continue;
    SCOPED_TRACE(shortcut.name);
    listed += shortcut.name + ";";
    const auto group = groups.find("Desktop Action " + shortcut.name);
    ASSERT_NE(group, groups.end());
    EXPECT_EQ(group->second.at("Name"), shortcut.shortTitle);
    EXPECT_EQ(group->second.at("Exec"), program + " --action " + shortcut.name);
    ++actions;
  }
  EXPECT_EQ(entry.at("Actions"), listed);
  EXPECT_EQ(groups.size(), actions + 1);
}

}  // namespace
}  // namespace orvane
