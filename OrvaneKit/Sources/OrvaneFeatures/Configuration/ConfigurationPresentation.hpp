#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Domain/ProfileField.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/DesignSystem/EffectOption.hpp"

namespace orvane {

// What the configuration editor's views show, derived from the editor's state
// on every render (ConfigurationFeature::State::…Presentation()): every rule
// about what a section says and which controls are enabled lives here, so that
// the views only draw. Plain values compared field by field, so that a view
// skips the parts whose presentation did not change.

// The profile cards at the top of the editor.
struct ProfileTabsPresentation {
  struct Item {
    int id = 0;             // the profile index
    std::string title;      // "配置 1", "配置 2", …
    std::string summary;    // the stored lighting, never the draft
    bool isActive = false;  // active now, or about to become active
    bool isSelected = false;
    bool isActivating = false;
    std::optional<LEDColor> swatch;  // none in random-colour mode or without a block
    bool hasSwatch = false;          // whether the card shows a colour bar at all
    friend bool operator==(const Item&, const Item&) = default;
  };

  std::vector<Item> items;  // one per profile slot of the model, in slot order
  bool isEnabled = false;   // accepts a selection or activation
  friend bool operator==(const ProfileTabsPresentation&, const ProfileTabsPresentation&) = default;
};

// The effect grid and the brightness, speed and colour controls.
struct LightingPresentation {
  std::vector<EffectOption> effects;
  bool isEffectDirty = false;
  std::string effectName;
  bool isCustomEffect = false;
  bool showsColor = false;
  std::int64_t brightness = 0;
  std::int64_t speed = 0;
  bool randomColor = false;
  LEDColor color;
  ProfileFieldSet dirty;
  bool isEnabled = false;
  friend bool operator==(const LightingPresentation&, const LightingPresentation&) = default;
};

// The two sleep timers.
struct PowerPresentation {
  std::int64_t sleepSeconds = 0;
  std::int64_t deepSleepMinutes = 0;
  ProfileFieldSet dirty;
  bool isEnabled = false;
  friend bool operator==(const PowerPresentation&, const PowerPresentation&) = default;
};

// The bar that offers to write or discard the draft.
struct SaveBarPresentation {
  int dirtyCount = 0;
  bool isSaving = false;
  bool isConnected = false;
  bool hasPendingEdits = false;  // edits no finished, running or queued save covers
  friend bool operator==(const SaveBarPresentation&, const SaveBarPresentation&) = default;
};

// Read-only parameters of the selected profile's stored block.
struct DeviceDetailsPresentation {
  struct Row {
    std::string title;  // unique within one presentation: the row's identity
    std::string value;
    friend bool operator==(const Row&, const Row&) = default;
  };
  std::vector<Row> rows;
  friend bool operator==(const DeviceDetailsPresentation&,
                         const DeviceDetailsPresentation&) = default;
};

// The saved presets and the name field.
struct PresetLibraryPresentation {
  struct Row {
    UUID id;
    std::string name;
    std::string detail;  // effect, brightness, colour and creation time
    bool isCompatible = true;
    friend bool operator==(const Row&, const Row&) = default;
  };
  std::vector<Row> rows;
  bool isLoading = false;
  std::optional<std::string> errorMessage;
  std::string name;  // as typed, untrimmed
  bool canLoad = false;
  bool canSave = false;
  friend bool operator==(const PresetLibraryPresentation&,
                         const PresetLibraryPresentation&) = default;
};

}  // namespace orvane
