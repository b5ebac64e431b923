/*
 * Builds the readable text for each kind of control result, and every field taken from a result
 * passes through plainText before it is joined with fixed pieces. profileSummary is the shared
 * building block: status uses it for each listed profile and watchLine for the active one. Each
 * other function renders one optional list and falls back to a fixed sentence when the list is
 * absent or empty.
 */
#include "Output/ResultText.hpp"

#include <vector>

#include "OrvaneCore/Support/Joined.hpp"
#include "OrvaneCore/Support/PlainText.hpp"

namespace orvane::ResultText {

std::string message(const ControlResult& result) {
  return result.message ? plainText(*result.message) : "完成";
}

std::string profileSummary(const ControlProfile& profile) {
  std::vector<std::string> parts;
  if (profile.effect) parts.push_back(plainText(*profile.effect));
  // Values are printed as given, never clamped: brightness 3 gives "亮度 3/4" and speed 5 gives "速度
  // 5/5".
  if (profile.brightness) parts.push_back("亮度 " + std::to_string(*profile.brightness) + "/4");
  if (profile.speed) parts.push_back("速度 " + std::to_string(*profile.speed) + "/5");
  // Compares the optional to true, so an absent or false randomColor falls through to the colour
  // branch. A colour is therefore shown only when random colour is not set to true.
  if (profile.randomColor == true) {
    parts.push_back("随机颜色");
  } else if (profile.color) {
    parts.push_back("颜色 " + plainText(*profile.color));
  }
  if (profile.sleepSeconds) {
    // A present zero becomes the no-sleep text rather than "休眠 0 秒". An absent value leaves the
    // part out entirely, and the deep-sleep part below follows the same rule.
    parts.push_back(*profile.sleepSeconds == 0
                        ? std::string("不休眠")
                        : "休眠 " + std::to_string(*profile.sleepSeconds) + " 秒");
  }
  if (profile.deepSleepMinutes) {
    parts.push_back(*profile.deepSleepMinutes == 0
                        ? std::string("不深度休眠")
                        : "深度休眠 " + std::to_string(*profile.deepSleepMinutes) + " 分钟");
  }
  // Example: profile 2 with only brightness 3 and speed 5 gives "配置 2：亮度 3/4 · 速度 5/5", and with
  // no parts at all it gives "配置 2：无背光".
  return "配置 " + std::to_string(profile.profile) + "：" +
         (parts.empty() ? std::string("无背光") : joined(parts, " · "));
}

std::string status(const ControlResult& result) {
  if (!result.status) return message(result);
  const ControlStatus& status = *result.status;
  std::vector<std::string> lines{plainText(status.summary)};
  if (status.profiles && !status.profiles->empty()) {
    // The empty element becomes the blank line between the summary and the profile list once the
    // lines are joined with "\n".
    lines.emplace_back();
    for (const auto& profile : *status.profiles) {
      // Without an activeProfile no line gets the "* " mark. Inactive lines get two spaces so all
      // summaries stay aligned.
      const bool active = status.activeProfile && *status.activeProfile == profile.profile;
      lines.push_back((active ? "* " : "  ") + profileSummary(profile));
    }
  }
  return joined(lines, "\n");
}

std::string keyboards(const ControlResult& result) {
  if (!result.keyboards || result.keyboards->empty()) return "没有连接受支持的 ORVANE 键盘";
  std::vector<std::string> lines;
  for (const auto& keyboard : *result.keyboards) {
    std::string line = plainText(keyboard.id) + "  " + plainText(keyboard.name) + "  " +
                       plainText(keyboard.transport) + "  固件 " + plainText(keyboard.firmware);
    if (!keyboard.configurable) line += "  （没有配置接口）";
    lines.push_back(std::move(line));
  }
  return joined(lines, "\n");
}

std::string effects(const ControlResult& result) {
  if (!result.effects || result.effects->empty()) {
    return (result.keyboard ? plainText(result.keyboard->name) : std::string("这把键盘")) +
           " 没有背光灯效";
  }
  std::vector<std::string> lines{
      (result.keyboard ? plainText(result.keyboard->name) : std::string("键盘")) + " 的灯效："};
  for (const auto& effect : *result.effects) {
    lines.push_back("  " + plainText(effect.name) + "（" + plainText(effect.englishName) + "）");
  }
  return joined(lines, "\n");
}

std::string presets(const ControlResult& result) {
  if (!result.presets || result.presets->empty()) return "还没有保存灯光预设";
  std::vector<std::string> lines;
  for (const auto& preset : *result.presets) {
    lines.push_back(plainText(preset.name) + "  " +
                    (preset.model ? plainText(*preset.model) : std::string("任何型号")) + "  " +
                    plainText(preset.id));
  }
  return joined(lines, "\n");
}

std::string watchLine(const ControlChange& change, const std::string& time) {
  // The bare profile number is the fallback when the change lists no profile matching the active
  // one. The first match found wins.
  std::string profileText = "配置 " + std::to_string(change.activeProfile);
  for (const auto& profile : change.profiles) {
    if (profile.profile == change.activeProfile) {
      profileText = profileSummary(profile);
      break;
    }
  }
  return "[" + time + "] " + plainText(change.keyboard) + " 当前 " + profileText;
}

std::string error(const CLIError& error) {
  // A rejected error adds one indented "id  name" line per candidate keyboard under the failure
  // message. Every other error uses its message alone.
  if (const auto* rejected = error.as<CLIError::Rejected>()) {
    std::string text = plainText(rejected->failure.message);
    if (rejected->failure.candidates) {
      for (const auto& keyboard : *rejected->failure.candidates) {
        text += "\n  " + plainText(keyboard.id) + "  " + plainText(keyboard.name);
      }
    }
    return text;
  }
  return plainText(error.message());
}

}  // namespace orvane::ResultText
