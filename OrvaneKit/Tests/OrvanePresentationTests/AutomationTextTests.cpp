/*
 * Checks the Chinese texts shown for keyboard state and automation: single-value formatters,
 * validation and unsupported-field messages, one-line status summaries, connection labels, result
 * messages after switching profiles or applying settings, and the model and firmware-family
 * labels. Most tests fill a table of produced and expected strings and compare each pair, so a new
 * case is one more row. The helpers at the top build a keyboard summary, a raw profile block and a
 * settings value for the formatters. The tarok() model supplies real effect names, and unlit()
 * supplies the wording for a model without backlight.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OrvanePresentation/AutomationText.hpp"
#include "OrvanePresentation/DomainLabels.hpp"
#include "OrvanePresentation/LightingText.hpp"
#include "UnlitModel.hpp"

namespace orvane {
namespace {

using testing::unlit;

using namespace AutomationText;

const KeyboardModel& tarok() { return KeyboardModel::tarok75(); }

KeyboardSummary keyboard(std::string transport = "USB") {
  KeyboardSummary summary;
  summary.id = {0x046A, 0x01E2, 0x03100000};
  summary.product = "TAROK 75";
  summary.manufacturer = "ORVANE";
  summary.transport = std::move(transport);
  summary.releaseNumber = 0x0117;
  return summary;
}

// Fills only the bytes the expected texts read back. raw[1] is the effect and raw[2] the
// brightness. raw[34] comes back as 60 seconds of sleep and raw[36] as the no-sleep deep-sleep
// text. raw[5] is the random-colour flag, and rateText prints raw[53] and raw[54] unconverted as
// the wired and wireless rate values.
ProfileConfig block(int profile, std::uint8_t effect, std::uint8_t brightness) {
  ProfileConfig config;
  config.profile = profile;
  config.raw[1] = effect;
  config.raw[2] = brightness;
  // The byte is 4 minus the code, so 3 here reads back as code 1, which the Results test shows as
  // "2 / 5".
  config.raw[3] = 4 - 1;  // speed code 1
  config.raw[5] = 0;
  config.raw[6] = 0x12;
  config.raw[7] = 0xAB;
  config.raw[8] = 0x0F;
  config.raw[34] = 60;
  config.raw[36] = 0;
  config.raw[53] = 3;
  config.raw[54] = 2;
  return config;
}

std::string effectName0(const KeyboardModel& model) { return model.lightingEffects.at(0).name; }

// Sets only the four fields the colour and summary texts read; with random set, colorText ignores
// the fixed colour.
ProfileSettings settings(std::uint8_t effect, std::int64_t brightness, bool random,
                         LEDColor color) {
  ProfileSettings value;
  value.effect = effect;
  value.brightness = brightness;
  value.randomColor = random;
  value.color = color;
  return value;
}

TEST(AutomationText, Formatters) {
  // brightnessName names only 0 to 4, matching the five entries of brightnessNames, and prints any
  // other value as a plain number. Profile indexes are shown one-based, and speed codes 0 to 4 are
  // shown as 1 / 5 to 5 / 5. An effect byte the model lacks falls back to its hex value, as 0x2A
  // does. For a model without backlight, profileSummary gives only the no-backlight label,
  // whatever effect and brightness it is passed.
  const std::pair<std::string, std::string> cases[] = {
      {profileLabel(0), "配置 1"},
      {brightnessName(0), "灭"},
      {brightnessName(4), "全亮"},
      {brightnessName(5), "5"},
      {brightnessName(-1), "-1"},
      {LightingText::brightnessName(2), "中"},
      {speedText(0), "1 / 5"},
      {speedText(4), "5 / 5"},
      {sleepText(0), "不休眠"},
      {sleepText(60), "60 秒"},
      {deepSleepText(0), "不休眠"},
      {deepSleepText(30), "30 分钟"},
      {durationText(5, "x"), "5x"},
      {effectName(0x2A, tarok()), "效果 0x2A"},
      {effectName(tarok().lightingEffects.at(0).rawValue, tarok()), effectName0(tarok())},
      {batteryText(95, BatteryCharging::charging()), "95%（充电中）"},
      {batteryText(15, BatteryCharging::notCharging()), "15%（未充电）"},
      {batteryText(40, BatteryCharging::other(3)), "40%（充电状态未知）"},
      {colorText(settings(0, 0, true, {})), "随机颜色"},
      {colorText(settings(0, 0, false, {0xFF, 0x72, 0x00})), "#FF7200"},
      {profileSummary(settings(0, 3, false, {}), unlit()), "无背光"},
      {profileSummary(settings(0x2A, 3, false, {}), tarok()), "效果 0x2A · 亮度 高"},
      {LightingText::rateText(block(0, 0, 0)), "有线 3 · 无线 2（原始值，对应频率未确认）"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
  EXPECT_EQ(LightingText::brightnessNames.size(), 5u);
}

TEST(AutomationText, ValidationMessages) {
  // outOfRangeMessage receives the stored code, so speed 5 is reported as 6 on the 1–5 scale, and
  // randomColor shares the colour wording. unsupportedFieldMessage uses a no-backlight sentence
  // for speed on an unlit model. Colour and sleep fields keep the plain unsupported wording for
  // lit and unlit models alike.
  const std::pair<std::string, std::string> cases[] = {
      {outOfRangeMessage(ProfileField::speed, 5), "速度须为 1–5，收到 6"},
      {outOfRangeMessage(ProfileField::brightness, 7), "亮度须为 0–4（灭到全亮），收到 7"},
      {outOfRangeMessage(ProfileField::color, 2), "颜色的值 2 无效"},
      {outOfRangeMessage(ProfileField::effect, -3), "灯效的值 -3 无效"},
      {outOfRangeMessage(ProfileField::randomColor, 9), "颜色的值 9 无效"},
      {outOfRangeMessage(ProfileField::sleepSeconds, 10),
       "休眠时间须为 0（不休眠）或 30–300 秒，收到 10"},
      {outOfRangeMessage(ProfileField::deepSleepMinutes, 400),
       "深度休眠须为 0（不休眠）或 15–300 分钟，收到 400"},
      {unsupportedFieldMessage(ProfileField::effect, tarok()), "QV TAROK 75 不支持修改灯效"},
      {unsupportedFieldMessage(ProfileField::speed, unlit()),
       unlit().name + " 没有背光，不能设置速度"},
      {unsupportedFieldMessage(ProfileField::randomColor, tarok()), "QV TAROK 75 不支持设置颜色"},
      {unsupportedFieldMessage(ProfileField::color, unlit()), unlit().name + " 不支持设置颜色"},
      {unsupportedFieldMessage(ProfileField::sleepSeconds, tarok()), "QV TAROK 75 不支持休眠设置"},
      {unsupportedFieldMessage(ProfileField::deepSleepMinutes, unlit()),
       unlit().name + " 不支持休眠设置"},
      {fieldName(ProfileField::deepSleepMinutes), "深度休眠"},
      {fieldName(ProfileField::sleepSeconds), "休眠时间"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(AutomationText, StatusSummaries) {
  const auto effect = tarok().lightingEffects.at(0);
  // Decodes two blocks with profile 1 active, so the summaries show profile 2 with block 1's
  // effect at brightness 4, the full-brightness label.
  auto configuration =
      KeyboardConfiguration::decode(1, {block(0, 0, 0), block(1, effect.rawValue, 4)});
  DeviceStatusBlock status;
  status.mode = DeviceStatusBlock::ConnectionMode::wireless(2);
  BatteryStatus battery{95, BatteryCharging::charging(), {}};

  struct Case {
    std::string name;
    KeyboardStatusReport report;
    std::string expected;
  };
  // The rows walk the fallbacks. With a battery and a status block, the battery and the wireless
  // mode value are shown. Without them, the transport string stands in for the connection and the
  // battery part is dropped. Without any vendor snapshot, the profile part is replaced by a hint
  // that no configuration interface is reachable.
  const Case cases[] = {
      {"full",
       {keyboard(), tarok(), VendorSnapshot{battery, status, configuration}},
       "ORVANE QV TAROK 75 · 电量 95%（充电中） · 无线（模式值 2） · 固件 0.1.1.7 · 配置 2 · " +
           effect.name + " · 亮度 全亮"},
      {"no battery",
       {keyboard(), tarok(), VendorSnapshot{std::nullopt, std::nullopt, configuration}},
       "ORVANE QV TAROK 75 · USB · 固件 0.1.1.7 · 配置 2 · " + effect.name + " · 亮度 全亮"},
      {"no snapshot",
       {keyboard("?"), tarok(), std::nullopt},
       "ORVANE QV TAROK 75 · 连接方式未知 · 固件 0.1.1.7 · "
       "没有配置接口，读不到配置（请用 USB 线或 2.4G 接收器连接）"},
  };
  for (const auto& c : cases) EXPECT_EQ(statusSummary(c.report), c.expected) << c.name;
  // batterySummary joins the name and the battery text with a plain space instead of the dot
  // separator.
  EXPECT_EQ(batterySummary(keyboard(), battery), "ORVANE QV TAROK 75 电量 95%（充电中）");
}

TEST(AutomationText, ConnectionTexts) {
  DeviceStatusBlock status;
  // The wired mode has a fixed label, while the wireless and unknown modes carry their raw mode
  // value into the text.
  const std::pair<DeviceStatusBlock::ConnectionMode, std::string> modes[] = {
      {DeviceStatusBlock::ConnectionMode::wired(), "有线 USB"},
      {DeviceStatusBlock::ConnectionMode::wireless(7), "无线（模式值 7）"},
      {DeviceStatusBlock::ConnectionMode::unknown(65535), "未知模式 65535"},
  };
  for (const auto& [mode, expected] : modes) EXPECT_EQ(text(mode), expected);
  // An empty and a "?" transport both fall back to the unknown-connection text, while any other
  // transport string is shown unchanged.
  EXPECT_EQ(connectionText({keyboard(""), tarok(), std::nullopt}), "连接方式未知");
  EXPECT_EQ(connectionText({keyboard("Bluetooth Low Energy"), tarok(), std::nullopt}),
            "Bluetooth Low Energy");
  EXPECT_EQ(transportText(keyboard("?")), "连接方式未知");
  EXPECT_EQ(locationText(keyboard()), "ORVANE QV TAROK 75 · 03100000");
}

TEST(AutomationText, Results) {
  const auto effect = tarok().lightingEffects.at(0);
  ProfileConfig written = block(2, effect.rawValue, 2);
  written.raw[5] = 1;  // random colour
  // Profile 2 is active and only the blocks of profiles 0 and 2 are decoded.
  const auto configuration = KeyboardConfiguration::decode(2, {block(0, 0, 0), written});
  // result points at profile 2 and is shown as profile 3. missing points at profile 1, which has
  // no decoded block, so its texts drop the parenthesised summary and the field list.
  const AutomationResult result{keyboard(), tarok(), configuration, 2};
  const AutomationResult missing{keyboard(), tarok(), configuration, 1};

  SettingsRequest onlyBrightness;
  onlyBrightness.brightness = 4;  // the text shows what was read back
  // Every field is set, each to a value different from the block's, so the expected text proves
  // which fields are listed and in what order: effect, brightness, speed, colour, sleep, deep
  // sleep.
  SettingsRequest everything;
  everything.effect = "x";
  everything.brightness = 1;
  everything.speed = 0;
  everything.color = SettingsRequest::Color::fixed({1, 2, 3});
  everything.sleepSeconds = 1;
  everything.deepSleepMinutes = 1;

  // An empty request still prints the colon with nothing after it, while a result whose profile
  // has no block prints neither colon nor fields.
  const std::pair<std::string, std::string> cases[] = {
      {profileSwitched(result), "已切换到配置 3（" + effect.name + " · 亮度 中）"},
      {profileSwitched(missing), "已切换到配置 2"},
      {settingsApplied(result, onlyBrightness), "已更新配置 3：亮度 中"},
      {settingsApplied(result, SettingsRequest{}), "已更新配置 3："},
      {settingsApplied(missing, everything), "已更新配置 2"},
      {settingsApplied(result, everything),
       "已更新配置 3：灯效 " + effect.name +
           "，亮度 中，速度 2 / 5，颜色 随机颜色，休眠 60 秒，深度休眠 不休眠"},
      {presetApplied("夜间", result),
       "已把预设「夜间」载入配置 3（" + effect.name + " · 亮度 中）"},
      {presetApplied("夜间", missing), "已把预设「夜间」载入配置 2"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(DomainLabels, ModelLabels) {
  using F = KeyboardModel::FirmwareFamily;
  // kindText dereferences what find returns, so both id pairs must be in the catalogue for the
  // table to be built.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {displayName(AutomationEntry::commandLine), "命令行"},
      {displayName(AutomationEntry::mcp), "MCP "},
      {displayName(MCPClient::claudeDesktop), "Claude Desktop"},
      {displayName(MCPClient::claudeCode), "Claude Code"},
      {kindText(tarok()), "无线键盘"},
      {kindText(*KeyboardModel::find(0x046A, 0x01E4)), "2.4G 接收器"},
      {kindText(*KeyboardModel::find(0x046A, 0x0079)), "有线键盘"},
      {text(KeyboardModel::Lighting::none), "无背光"},
      {text(KeyboardModel::Lighting::singleColor), "单色背光"},
      {text(KeyboardModel::Lighting::rgb), "RGB 背光"},
      {text(KeyboardModel::Verification::hardware), "已在真机验证"},
      {text(KeyboardModel::Verification::driver), "按官方驱动适配，未经真机验证"},
      {text(F::telinkUSBOTA), "Telink USB OTA"},
      {text(F::sonixISP), "Sonix SN32F2xx ISP"},
      {text(F::downloadResource), "官方无线升级程序（DOWNLOAD）"},
      {text(F::fireWare2), "官方无线升级程序（FIRE_WARE2）"},
      {text(F::evisionTelink), "官方升级程序（Telink TLSR8）"},
      {text(F::nordicDFU), "Nordic DFU"},
      {text(F::unpublished), "官方目录没有升级包"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
  // The overload taking the model first gives the same hex fallback as AutomationText's
  // effectName.
  EXPECT_EQ(effectName(tarok(), 0x2A), "效果 0x2A");
}

TEST(DomainLabels, UnsupportedReasons) {
  using F = KeyboardModel::FirmwareFamily;
  // Only telinkUSBOTA has no reason. unpublished gets a sentence of its own, and every other
  // family names itself through text(family) inside one shared sentence.
  EXPECT_FALSE(unsupportedReason(F::telinkUSBOTA));
  EXPECT_EQ(unsupportedReason(F::unpublished), "ORVANE 官方升级目录里没有这个型号的升级包。");
  for (auto family :
       {F::sonixISP, F::downloadResource, F::fireWare2, F::evisionTelink, F::nordicDFU}) {
    EXPECT_EQ(unsupportedReason(family),
              "这个型号的升级程序使用 " + std::string(text(family)) +
                  " 协议，本工具只实现了 Telink USB OTA。请在 Windows 上用官方升级程序升级。");
  }
}

}  // namespace
}  // namespace orvane
