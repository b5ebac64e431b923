#pragma once

#include <functional>

#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// How features read a keyboard's stored configuration and write it: the
// configuration editor reads it, switches the active profile and writes the
// changed fields of one profile; the menu-bar panel applies its quick changes.
// Every write is one intent through the one writer. Each member is a blocking
// call that may throw (OrvaneError from the keyboard, CancellationError when
// the calling task's stop token is requested) and may be called from any
// thread.
//
// Nothing written here is published on the configuration change feed or
// signalled to other processes: a feature that wrote reports it itself.
//
// Built without arguments every member is unimplemented (the test value);
// the composition root fills both, in this order.
struct ConfigurationClient {
  // Reads the keyboard's active profile and every profile's block; nothing
  // is cached.
  std::function<KeyboardConfiguration(const KeyboardSummary& keyboard)> configuration =
      unimplementedFailing("ConfigurationClient", "configuration");
  // Applies the intent unchanged (queued behind other writes to the
  // keyboard) and gives the configuration after it.
  std::function<KeyboardConfiguration(const ConfigurationIntent& intent,
                                      const KeyboardSummary& keyboard)>
      applyIntent = unimplementedFailing("ConfigurationClient", "applyIntent");

  // Every member reports "Unimplemented: 'ConfigurationClient.<member>'" and
  // throws UnimplementedError naming it.
  static ConfigurationClient testValue() { return {}; }
  // Works on previewConfiguration() without touching a keyboard; the sample
  // itself never changes.
  static ConfigurationClient previewValue();

  // Profiles 0, 1 and 2, profile 1 active; built once, shared.
  static const KeyboardConfiguration& previewConfiguration();
};

}  // namespace orvane
