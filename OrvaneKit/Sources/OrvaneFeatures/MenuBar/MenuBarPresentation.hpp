#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneFeatures/DesignSystem/EffectOption.hpp"

namespace orvane {

// What the tray panel's status header shows of the selected keyboard. Built
// fresh from the menu-bar state (MenuBarFeature::State::statusPresentation).
struct MenuBarStatusPresentation {
  std::string deviceName;
  // The connection mode read from the keyboard, else its transport.
  std::string connection;
  // Wireless models show their battery.
  bool showsBattery = false;
  std::optional<int> batteryPercent;
  bool isCharging = false;
  // The USB release number as a firmware version, "0.1.1.7".
  std::string firmware;
  // "配置 1 · 呼吸 · 亮度 中"; none while nothing is read.
  std::optional<std::string> lightingSummary;
  // The time of the last successful read, "09:05"; the header does not show it.
  std::optional<std::string> updatedAt;

  friend bool operator==(const MenuBarStatusPresentation&,
                         const MenuBarStatusPresentation&) = default;
};

// What the panel's quick lighting controls show, from the displayed
// configuration (queued quick changes laid over the last read).
struct MenuBarLightingPresentation {
  struct ProfileChip {
    int id = 0;         // the profile index, from 0
    std::string title;  // the index + 1
    bool isActive = false;

    friend bool operator==(const ProfileChip&, const ProfileChip&) = default;
  };

  std::vector<ProfileChip> profiles;
  std::vector<EffectOption> effects;
  std::int64_t brightness = 0;  // limited to at most 4
  std::int64_t speed = 0;
  LEDColor color;
  bool randomColor = false;
  bool showsLighting = false;  // the model has a backlight
  bool showsColor = false;     // the backlight is RGB
  bool isEnabled = false;
  bool isProfileEnabled = false;

  friend bool operator==(const MenuBarLightingPresentation&,
                         const MenuBarLightingPresentation&) = default;
};

}  // namespace orvane
