/*
 * Builds, from the configuration feature's state, the plain values each section of the
 * configuration screen draws: profile cards, lighting and power controls, save bar, stored-block
 * details and preset library. Each builder reads the catalog model through keyboard.modelRow().
 * The lighting and power builders give nullopt without an editor or a suitable model, and the
 * details builder gives nullopt without a selected block. Lighting and power show the editor's
 * current settings, while the cards and details read the stored configuration blocks, so a card
 * never shows an unsaved draft.
 */
#include "OrvaneFeatures/Configuration/ConfigurationPresentation.hpp"

#include <cstdio>
#include <string>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Support/Joined.hpp"
#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/Support/DateText.hpp"
#include "OrvanePresentation/DomainLabels.hpp"
#include "OrvanePresentation/LightingText.hpp"

namespace orvane {
namespace {

// Formats one byte through a printf format that takes an unsigned int, and the format may carry
// text around the number: 0x0A with "0x%02X" gives "0x0A". The 64-byte buffer bounds the result.
std::string hexByte(std::uint8_t value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
  return text;
}

// The settings the editor shows: the draft while editing, the base while
// viewing.
const ProfileSettings& currentSettings(const ConfigurationFeature::State& state) {
  // Dereferences editor unchecked; both callers return nullopt before reaching it when there is no
  // editor.
  return state.editor->current();
}

ProfileFieldSet dirtyFields(const ConfigurationFeature::State& state) {
  return state.editor ? state.editor->dirty() : ProfileFieldSet{};
}

ProfileTabsPresentation::Item tabItem(const ConfigurationFeature::State& state,
                                      const KeyboardModel& model, int index) {
  // Reads the slot's stored block, not the draft. Before the configuration loads, or for a slot
  // with no block, block is empty and the summary is a dash.
  const KeyboardConfiguration* loaded = state.configuration.value();
  const std::optional<ProfileConfig> block =
      loaded != nullptr ? loaded->profile(index) : std::nullopt;
  ProfileTabsPresentation::Item item;
  item.id = index;
  // Slots are zero-based and titles one-based, so index 0 gives "配置 1".
  item.title = "配置 " + std::to_string(static_cast<long long>(index) + 1);
  if (!block) {
    item.summary = "—";
  } else if (!model.hasLighting()) {
    item.summary = "无背光";
  } else {
    item.summary = effectName(model, block->effect()) + " · " +
                   LightingText::brightnessName(block->brightness());
  }
  item.isActive = state.effectiveActiveProfile() == index;
  item.isSelected = state.selectedProfile == index;
  item.isActivating = state.activatingProfile == index;
  if (block && !block->randomColor()) item.swatch = block->color();
  // hasSwatch depends only on a block and lighting, so a random-colour block gives hasSwatch true
  // with no swatch.
  item.hasSwatch = block.has_value() && model.hasLighting();
  return item;
}

PresetLibraryPresentation::Row presetRow(const ConfigurationFeature::State& state,
                                         const KeyboardModel* model, const ProfilePreset& preset) {
  const ProfileSettings& settings = preset.settings;
  std::string detail = model != nullptr ? effectName(*model, settings.effect) : std::string();
  detail += " · 亮度 " + LightingText::brightnessName(settings.brightness);
  detail += " · ";
  detail += settings.randomColor ? std::string("随机颜色") : settings.color.description();
  detail += " · " + DateText::abbreviatedDateTime(preset.createdAt);
  return {preset.id, preset.name, std::move(detail), preset.isCompatible(state.keyboard)};
}

}  // namespace

ProfileTabsPresentation ConfigurationFeature::State::profileTabsPresentation() const {
  ProfileTabsPresentation presentation;
  // Cards accept input only while connected through the vendor interface; without a catalog model
  // the list stays empty.
  presentation.isEnabled = isConnected && keyboard.hasVendorInterface();
  if (const KeyboardModel* model = keyboard.modelRow()) {
    for (int index = 0; index < model->profileCount; ++index) {
      presentation.items.push_back(tabItem(*this, *model, index));
    }
  }
  return presentation;
}

std::optional<LightingPresentation> ConfigurationFeature::State::lightingPresentation() const {
  const KeyboardModel* model = keyboard.modelRow();
  // No section without an editor, a catalog model and lighting; this check also guards
  // currentSettings.
  if (!editor || model == nullptr || !model->hasLighting()) return std::nullopt;
  const ProfileSettings& current = currentSettings(*this);
  LightingPresentation presentation;
  for (const LightingEffect& effect : model->lightingEffects) {
    // One option per effect of the model, in the model's order, each marked selected when its raw
    // value equals the shown effect.
    presentation.effects.push_back({effect.rawValue, effect.name,
                                    EffectOption::symbolFor(effect.englishName),
                                    effect.rawValue == current.effect});
  }
  const std::optional<LightingEffect> known = model->effect(current.effect);
  // An effect value the model does not list still gets an option. It is named by its hex value
  // (0x1F gives "0x1F"), has a question-mark symbol and is marked selected, so the grid shows the
  // effect in use.
  if (!known) {
    presentation.effects.push_back(
        {current.effect, hexByte(current.effect, "0x%02X"), "questionmark", true});
  }
  presentation.dirty = dirtyFields(*this);
  presentation.isEffectDirty = presentation.dirty.contains(ProfileField::effect);
  presentation.effectName = effectName(*model, current.effect);
  // Custom is recognised by the English name, and only for an effect the model lists.
  presentation.isCustomEffect = known && known->englishName == "Custom";
  presentation.showsColor = model->hasRGB();
  presentation.brightness = current.brightness;
  presentation.speed = current.speed;
  presentation.randomColor = current.randomColor;
  presentation.color = current.color;
  presentation.isEnabled = canEdit();
  return presentation;
}

std::optional<PowerPresentation> ConfigurationFeature::State::powerPresentation() const {
  const KeyboardModel* model = keyboard.modelRow();
  if (!editor || model == nullptr || !model->hasSleepSettings) return std::nullopt;
  const ProfileSettings& current = currentSettings(*this);
  return PowerPresentation{current.sleepSeconds, current.deepSleepMinutes, dirtyFields(*this),
                           canEdit()};
}

SaveBarPresentation ConfigurationFeature::State::saveBarPresentation() const {
  return {static_cast<int>(dirtyFields(*this).size()), editor && editor->isSaving(), isConnected,
          hasUnsavedChanges()};
}

std::optional<DeviceDetailsPresentation> ConfigurationFeature::State::deviceDetailsPresentation()
    const {
  const std::optional<ProfileConfig> block = selectedProfileConfig();
  if (!block) return std::nullopt;
  const KeyboardModel* model = keyboard.modelRow();
  DeviceDetailsPresentation presentation;
  presentation.rows.push_back({"回报率档位", LightingText::rateText(*block)});
  std::vector<std::string> locks;
  for (ProfileConfig::KeyLock lock : block->keyLocks()) locks.emplace_back(description(lock));
  presentation.rows.push_back({"按键锁定", locks.empty() ? "无" : joined(locks, "、")});
  // With no catalog model, both the effect-parameter row and the indicator-colour row are shown.
  if (model == nullptr || model->hasLighting()) {
    presentation.rows.push_back(
        {"灯效参数", hexByte(block->effectParameter(), "方向/参数 0x%02X")});
  }
  if (model == nullptr || model->isWireless) {
    std::vector<std::string> colors;
    for (const LEDColor& color : block->colorSlots()) colors.push_back(color.description());
    presentation.rows.push_back({"指示灯颜色", joined(colors, " ")});
  }
  return presentation;
}

PresetLibraryPresentation ConfigurationFeature::State::presetLibraryPresentation() const {
  PresetLibraryPresentation presentation;
  const KeyboardModel* model = keyboard.modelRow();
  // Rows appear only once the preset list has loaded, so a failed load gives no rows and an error
  // message.
  if (const auto* list = presets.value()) {
    for (const ProfilePreset& preset : *list) {
      presentation.rows.push_back(presetRow(*this, model, preset));
    }
  }
  presentation.isLoading = presets.isLoading();
  if (const std::string* message = presets.failureMessage()) presentation.errorMessage = *message;
  presentation.name = presetName;
  presentation.canLoad = canEdit();
  // Saving a preset needs only an editor, while loading one also needs canEdit.
  presentation.canSave = editor.has_value();
  return presentation;
}

}  // namespace orvane
