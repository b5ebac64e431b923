/*
 * Builds the tray panel's two presentations from MenuBarFeature::State: the status header of the
 * selected keyboard and the quick lighting controls. Both start from selectedKeyboard(),
 * selectedModel() and displayedConfiguration(), so queued quick changes show at once over the last
 * read, and both give none without a selected keyboard. lightingSummary is shared: the status
 * header passes it the active profile's block.
 */
#include "OrvaneFeatures/MenuBar/MenuBarPresentation.hpp"

#include <algorithm>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvaneFeatures/MenuBar/MenuBarFeature.hpp"
#include "OrvaneFeatures/Support/DateText.hpp"
#include "OrvanePresentation/DomainLabels.hpp"
#include "OrvanePresentation/LightingText.hpp"

namespace orvane {

std::optional<MenuBarStatusPresentation> MenuBarFeature::State::statusPresentation() const {
  const KeyboardSummary* keyboard = selectedKeyboard();
  if (keyboard == nullptr) return std::nullopt;
  const KeyboardModel* model = selectedModel();
  const VendorSnapshot* current = currentSnapshot();

  MenuBarStatusPresentation presentation;
  presentation.deviceName = keyboard->displayName();
  // The connection mode the keyboard reported in the current snapshot wins; without a snapshot for
  // this keyboard, or one with no status, the summary's transport is shown.
  presentation.connection = current != nullptr && current->status ? text(current->status->mode)
                                                                  : transportText(*keyboard);
  // Only the catalog's wireless flag decides this, so a keyboard outside the catalog hides its
  // battery even when the read has one; the percent is still filled in.
  presentation.showsBattery = model != nullptr && model->isWireless;
  if (current != nullptr && current->battery) {
    presentation.batteryPercent = current->battery->percent;
    presentation.isCharging = current->battery->charging.is<BatteryCharging::Charging>();
  }
  presentation.firmware = FirmwareVersion{keyboard->releaseNumber}.description();
  // With nothing read yet the summary stays none.
  if (const auto configuration = displayedConfiguration()) {
    presentation.lightingSummary = lightingSummary(configuration->activeProfileConfig());
  }
  if (lastUpdated) presentation.updatedAt = DateText::shortTime(*lastUpdated);
  return presentation;
}

std::string MenuBarFeature::State::lightingSummary(const ProfileConfig& block) const {
  // Profiles are counted from 0 and shown from 1: block.profile 1 gives "配置 2".
  std::string summary = "配置 " + std::to_string(block.profile + 1);
  const KeyboardModel* model = selectedModel();
  // A catalog model without a backlight stops at "配置 1 · 无背光"; a null model goes on.
  if (model != nullptr && !model->hasLighting()) return summary + " · 无背光";
  summary += " · ";
  // A keyboard outside the catalog has no effect names: the part stays empty.
  if (model != nullptr) summary += effectName(*model, block.effect());
  // With a null model the effect part is empty, so two separators meet: "配置 1 ·  · 亮度 …".
  return summary + " · 亮度 " + LightingText::brightnessName(block.brightness());
}

std::optional<MenuBarLightingPresentation> MenuBarFeature::State::lightingPresentation() const {
  const KeyboardModel* model = selectedModel();
  // Unlike the status header, this also needs a catalog model, for its profile count and effect
  // list.
  if (selectedKeyboard() == nullptr || model == nullptr) return std::nullopt;
  const auto configuration = displayedConfiguration();
  if (!configuration) return std::nullopt;
  const ProfileSettings settings = configuration->activeProfileConfig().settings();

  MenuBarLightingPresentation presentation;
  // One chip per profile of the model, marked active where the index equals the displayed
  // activeProfile.
  for (int index = 0; index < model->profileCount; ++index) {
    presentation.profiles.push_back(
        {index, std::to_string(index + 1), index == configuration->activeProfile});
  }
  // Effects keep the model's order; the one whose raw value equals the shown effect is selected.
  for (const LightingEffect& effect : model->lightingEffects) {
    presentation.effects.push_back(EffectOption{effect.rawValue, effect.name,
                                                EffectOption::symbolFor(effect.englishName),
                                                effect.rawValue == settings.effect});
  }
  // Only the top is limited: a brightness of 6 shows as 4, and 0 to 4 pass unchanged.
  presentation.brightness = std::min<std::int64_t>(settings.brightness, 4);
  presentation.speed = settings.speed;
  presentation.color = settings.color;
  presentation.randomColor = settings.randomColor;
  presentation.showsLighting = model->hasLighting();
  presentation.showsColor = model->hasRGB();
  // The profile chips are enabled by the same canConfigure() test as the lighting controls.
  presentation.isEnabled = canConfigure();
  presentation.isProfileEnabled = presentation.isEnabled;
  return presentation;
}

}  // namespace orvane
