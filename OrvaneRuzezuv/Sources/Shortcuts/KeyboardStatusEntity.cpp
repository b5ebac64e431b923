/*
 * Builds the keyboard status entity from a status report. Name, model, connection, firmware and
 * summary are set from the report in every case. The optional fields are filled only as far as the
 * vendor snapshot and the model's abilities allow. Property names and titles come from a table
 * built once on first call.
 */
#include "Shortcuts/KeyboardStatusEntity.hpp"

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvanePresentation/AutomationText.hpp"

namespace orvane {

const std::array<KeyboardStatusEntity::Property, 14>& KeyboardStatusEntity::properties() {
  static const std::array<Property, 14> list{{
      {"name", "名称"},
      {"model", "型号"},
      {"batteryPercent", "电量（%）"},
      {"isCharging", "充电中"},
      {"connection", "连接方式"},
      {"firmware", "固件版本"},
      {"activeProfile", "当前配置档"},
      {"effect", "灯效"},
      {"brightness", "亮度（0–4）"},
      {"speed", "速度（1–5）"},
      {"color", "颜色"},
      {"sleepSeconds", "休眠（秒，0 为不休眠）"},
      {"deepSleepMinutes", "深度休眠（分钟，0 为不休眠）"},
      {"summary", "摘要"},
  }};
  return list;
}

KeyboardStatusEntity::KeyboardStatusEntity(const KeyboardStatusReport& report)
    : name(report.keyboard.displayName()),
      model(report.model.name),
      connection(AutomationText::connectionText(report)),
      firmware(FirmwareVersion{report.keyboard.releaseNumber}.description()),
      summary(AutomationText::statusSummary(report)) {
  // Without a vendor snapshot every optional field stays empty.
  if (!report.snapshot) return;
  const VendorSnapshot& snapshot = *report.snapshot;
  if (snapshot.battery) {
    batteryPercent = snapshot.battery->percent;
    isCharging = snapshot.battery->charging.is<BatteryCharging::Charging>();
  }
  // The stored profile index counts from 0, so stored 0 is shown as 1.
  activeProfile = static_cast<std::int64_t>(snapshot.configuration.activeProfile) + 1;
  const ProfileSettings settings = snapshot.activeProfileConfig().settings();
  if (report.model.hasSleepSettings) {
    sleepSeconds = settings.sleepSeconds;
    deepSleepMinutes = settings.deepSleepMinutes;
  }
  // A model without lighting leaves effect, brightness, speed and colour empty, even though the
  // profile settings carry values for them.
  if (!report.model.hasLighting()) return;
  effect = AutomationText::effectName(settings.effect, report.model);
  brightness = settings.brightness;
  // Stored speed 0 becomes 1 and stored 4 becomes 5.
  speed = settings.speed + 1;
  // On a model with lighting but no RGB, effect, brightness and speed are set while colour stays
  // empty.
  if (report.model.hasRGB()) color = AutomationText::colorText(settings);
}

DisplayRepresentation KeyboardStatusEntity::displayRepresentation() const {
  return {name, summary, {}};
}

}  // namespace orvane
