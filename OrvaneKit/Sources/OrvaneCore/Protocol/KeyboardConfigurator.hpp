#pragma once

#include <chrono>
#include <memory>

#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"
#include "OrvaneCore/Protocol/ProfileUpdate.hpp"

namespace orvane {

// Changes what a keyboard stores: the lighting and power values of its
// profiles and which profile is active. Every device operation checks the
// request against the keyboard's catalog model, opens the keyboard's vendor
// channel through `channels`, writes only the bytes that differ between
// beginConfig and endConfig, reads the configuration back and proves that the
// change arrived; the channel is closed before the operation returns, also on
// failure. Once beginConfig has succeeded, endConfig is sent on every path.
//
// A plain value without mutable state; copies share the provider. Operations
// observe the stop token of the current task (TaskContext::current().stopToken),
// also while the provider opens the channel.
class KeyboardConfigurator {
 public:
  static constexpr std::chrono::seconds replyTimeout{2};
  // Two changed stretches separated by at most this many unchanged bytes are
  // written as one.
  static constexpr int changeGap = 2;

  KeyboardConfigurator(std::shared_ptr<ReportChannelProvider> channels, Diagnostics diagnostics);

  const std::shared_ptr<ReportChannelProvider>& channels() const { return channels_; }
  const Diagnostics& diagnostics() const { return diagnostics_; }

  // Writes the intent and returns the configuration as read back (or as read
  // when nothing had to be written). Validation failures come before anything
  // is opened or traced. Traced as profileActivate for a pure profile switch,
  // else configurationWrite, ending noChange when nothing was written.
  KeyboardConfiguration apply(const ConfigurationIntent& intent,
                              const KeyboardSummary& keyboard) const;

  // Makes profile `index` active and returns the configuration read back.
  KeyboardConfiguration activateProfile(int index, const KeyboardSummary& keyboard) const;

  // Writes one profile's patch and returns the block read back; a patch
  // without fields only reads the block.
  ProfileUpdate writeProfile(int index, const ProfilePatch& patch,
                             const KeyboardSummary& keyboard) const;

  // OrvaneError::unsupportedSetting for fields the model cannot change or an
  // effect code it does not offer. Value ranges are clamped on write instead.
  static void validatePatch(const ProfilePatch& patch, const KeyboardModel& model);
  // OrvaneError::unsupportedSetting unless 0 ≤ index < model.profileCount.
  static void validateProfile(int index, const KeyboardModel& model);

 private:
  std::shared_ptr<ReportChannelProvider> channels_;
  Diagnostics diagnostics_;
};

}  // namespace orvane
