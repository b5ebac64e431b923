#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Automation/KeyboardStatusReport.hpp"
#include "Shortcuts/DisplayRepresentation.hpp"

namespace orvane {

// The structured answer of the keyboard status action: fourteen properties a
// shortcut can use one by one. Properties the keyboard could not report (no
// vendor interface, no battery, no lighting, no sleep settings) stay empty.
struct KeyboardStatusEntity {
  static constexpr std::string_view typeDisplayName = "键盘状态";

  // A property's name in code and on the bus, and its title.
  struct Property {
    std::string_view name;
    std::string_view title;
  };
  // The fourteen properties in order.
  static const std::array<Property, 14>& properties();

  std::string name;
  std::string model;
  std::optional<std::int64_t> batteryPercent;
  std::optional<bool> isCharging;
  std::string connection;
  std::string firmware;
  std::optional<std::int64_t> activeProfile;  // counted from 1
  std::optional<std::string> effect;
  std::optional<std::int64_t> brightness;  // 0-4 as stored
  std::optional<std::int64_t> speed;       // 1-5: the stored speed + 1
  std::optional<std::string> color;        // "随机颜色" or "#RRGGBB"
  std::optional<std::int64_t> sleepSeconds;
  std::optional<std::int64_t> deepSleepMinutes;
  std::string summary;

  KeyboardStatusEntity() = default;
  explicit KeyboardStatusEntity(const KeyboardStatusReport& report);

  // Title `name`, subtitle `summary`.
  DisplayRepresentation displayRepresentation() const;

  friend bool operator==(const KeyboardStatusEntity&, const KeyboardStatusEntity&) = default;
};

}  // namespace orvane
