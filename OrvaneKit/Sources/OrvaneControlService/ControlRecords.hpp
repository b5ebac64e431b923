#pragma once

// The result records of the control protocol, filled from the values of the
// keyboard services. Numbers are shifted for people on the way out: profiles
// count from 1 and speeds from 1 to 5; brightness travels as it is.

#include <string>

#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneCore/Automation/AutomationResult.hpp"
#include "OrvaneCore/Automation/KeyboardStatusReport.hpp"
#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Domain/ConfigurationChange.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"

namespace orvane::ControlRecords {

// `model` is absent when the catalog does not know the keyboard's IDs.
ControlKeyboard keyboard(const KeyboardSummary& summary);

// Only the settings the model has: lighting fields for a model with lighting,
// the colour fields for RGB lighting, the timers for models with sleep
// settings. An effect code the model does not list is named "效果 0x%02X" and
// has no English name.
ControlProfile profile(const ProfileConfig& config, const KeyboardModel& model);

// `charging` is absent when the keyboard reports a state it does not know.
ControlBattery battery(const BatteryStatus& battery);

// Without a snapshot: no battery, active profile or profiles.
ControlStatus status(const KeyboardStatusReport& report);

ControlEffect effect(const LightingEffect& effect);

// `model` names the maker's model with the preset's product ID; absent for a
// preset that fits any model or names an unknown product.
ControlPreset preset(const ProfilePreset& preset);

// Every profile of the configuration, or none when the catalog does not know
// the keyboard. Nothing for a change that carries a single profile block: it
// says neither which profile is active nor what the others hold.
std::optional<ControlChange> change(const KeyboardID& keyboard, const ConfigurationChange& change);

// The answer to a change: the message, the keyboard and the profile the
// result names (absent when the configuration has no such block).
ControlResult result(const AutomationResult& result, std::string message);

}  // namespace orvane::ControlRecords
