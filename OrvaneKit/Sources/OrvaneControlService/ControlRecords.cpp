/*
 * Builds the protocol's result records from the keyboard-service values. The status, change and
 * result records reuse keyboard and profile, so a rule added there reaches them all. Profile
 * indexes and speeds move from zero-based to one-based on the way out. The model, found in the
 * report, the result or the catalog, decides which profile fields are filled.
 */
#include "OrvaneControlService/ControlRecords.hpp"

#include <limits>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvanePresentation/AutomationText.hpp"

namespace orvane::ControlRecords {

namespace {

std::vector<ControlProfile> profiles(const KeyboardConfiguration& configuration,
                                     const KeyboardModel& model) {
  std::vector<ControlProfile> list;
  list.reserve(configuration.profiles.size());
  // One record per configuration block, in the configuration's order.
  for (const auto& config : configuration.profiles) list.push_back(profile(config, model));
  return list;
}

}  // namespace

ControlKeyboard keyboard(const KeyboardSummary& summary) {
  ControlKeyboard record;
  record.id = summary.id.description();
  record.name = summary.displayName();
  // A summary whose IDs the catalog lacks leaves the model unset.
  if (const auto* model = summary.modelRow()) record.model = model->name;
  record.transport = summary.transport;
  record.firmware = FirmwareVersion{summary.releaseNumber}.description();
  record.configurable = summary.hasVendorInterface();
  return record;
}

ControlProfile profile(const ProfileConfig& config, const KeyboardModel& model) {
  const ProfileSettings settings = config.settings();
  ControlProfile record;
  // Zero-based inside: profile 0 becomes 1 here, and below speed 0 becomes 1 and speed 4 becomes
  // 5.
  record.profile = static_cast<std::int64_t>(config.profile) + 1;
  if (model.hasLighting()) {
    record.effect = AutomationText::effectName(settings.effect, model);
    // An effect code the model does not list still gets a name from effectName, but no English
    // name.
    if (auto known = model.effect(settings.effect)) record.effectEnglishName = known->englishName;
    record.brightness = settings.brightness;
    record.speed = settings.speed + 1;
  }
  if (model.hasRGB()) {
    record.color = settings.color.description();
    record.randomColor = settings.randomColor;
  }
  if (model.hasSleepSettings) {
    record.sleepSeconds = settings.sleepSeconds;
    record.deepSleepMinutes = settings.deepSleepMinutes;
  }
  return record;
}

ControlBattery battery(const BatteryStatus& battery) {
  ControlBattery record;
  record.percent = battery.percent;
  // Any other charging state leaves charging unset.
  if (battery.charging.is<BatteryCharging::Charging>()) record.charging = true;
  if (battery.charging.is<BatteryCharging::NotCharging>()) record.charging = false;
  return record;
}

ControlStatus status(const KeyboardStatusReport& report) {
  ControlStatus record;
  record.keyboard = keyboard(report.keyboard);
  record.connection = AutomationText::connectionText(report);
  // Without a snapshot, only the keyboard, connection and summary are filled.
  if (report.snapshot) {
    if (report.snapshot->battery) record.battery = battery(*report.snapshot->battery);
    const auto& configuration = report.snapshot->configuration;
    record.activeProfile = static_cast<std::int64_t>(configuration.activeProfile) + 1;
    record.profiles = profiles(configuration, report.model);
  }
  record.summary = AutomationText::statusSummary(report);
  return record;
}

ControlEffect effect(const LightingEffect& effect) { return {effect.name, effect.englishName}; }

ControlPreset preset(const ProfilePreset& preset) {
  ControlPreset record;
  record.id = preset.id.description();
  record.name = preset.name;
  if (preset.productID) {
    if (const auto* model =
            KeyboardModel::findRow(KeyboardModel::makerVendorID, *preset.productID)) {
      record.model = model->name;
    }
  }
  record.createdAt = preset.createdAt;
  return record;
}

std::optional<ControlChange> change(const KeyboardID& keyboard, const ConfigurationChange& change) {
  const auto* whole = change.as<ConfigurationChange::Configuration>();
  if (!whole) return std::nullopt;
  ControlChange record;
  record.keyboard = keyboard.description();
  record.activeProfile = static_cast<std::int64_t>(whole->configuration.activeProfile) + 1;
  // An unknown keyboard still gets a record, with its active profile but an empty profile list.
  if (const auto* model = KeyboardModel::findRow(keyboard.vendorID, keyboard.productID)) {
    record.profiles = profiles(whole->configuration, *model);
  }
  return record;
}

ControlResult result(const AutomationResult& result, std::string message) {
  ControlResult record;
  record.message = std::move(message);
  record.keyboard = keyboard(result.keyboard);
  // A profile number outside int names no block of the configuration.
  if (result.profile >= std::numeric_limits<int>::min() &&
      result.profile <= std::numeric_limits<int>::max()) {
    // A number with no block in the configuration leaves the profile unset.
    if (auto config = result.configuration.profile(static_cast<int>(result.profile))) {
      record.profile = profile(*config, result.model);
    }
  }
  return record;
}

}  // namespace orvane::ControlRecords
