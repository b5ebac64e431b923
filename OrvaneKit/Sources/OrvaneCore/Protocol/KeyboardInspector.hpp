#pragma once

#include <chrono>
#include <memory>

#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"
#include "OrvaneCore/Firmware/FirmwareFlasher.hpp"

namespace orvane {

// Answers the read-only questions about one connected keyboard: a full
// snapshot, the battery, the configuration, and the firmware version and CRC.
// Every operation looks the keyboard's model up in the catalog by its vendor
// and product ID (the rest of the summary is not used), opens a channel of its
// own through `channels`, reads, and closes the channel before it returns,
// also on failure; nothing is cached or retried.
//
// A plain value without mutable state; copies share the provider, and any
// number of operations may run at once (the provider serialises channels of
// one keyboard). Operations observe the stop token of the current task
// (TaskContext::current().stopToken), also while the provider opens the
// channel. Failures: OrvaneError (unsupportedModel for a keyboard the catalog
// does not know, the provider's errors unchanged, the vendor session's and the
// decoders' errors), CancellationError.
class KeyboardInspector {
 public:
  static constexpr std::chrono::seconds replyTimeout{2};
  // The waits of the flasher that reads the firmware status.
  static constexpr FirmwareFlasher::Timeouts firmwareTimeouts =
      FirmwareFlasher::Timeouts::standard();

  KeyboardInspector(std::shared_ptr<ReportChannelProvider> channels, Diagnostics diagnostics);

  const std::shared_ptr<ReportChannelProvider>& channels() const { return channels_; }
  const Diagnostics& diagnostics() const { return diagnostics_; }

  // Battery and status block (wireless models only), then the whole
  // configuration. Traced as snapshot.
  VendorSnapshot snapshot(const KeyboardSummary& keyboard) const;

  // One readBattery request of 6 bytes at offset 0. A wired model fails with
  // OrvaneError::unsupportedSetting before anything is opened. Traced as
  // battery.
  BatteryStatus battery(const KeyboardSummary& keyboard) const;

  // The active profile and every profile block. Traced as configurationRead.
  KeyboardConfiguration configuration(const KeyboardSummary& keyboard) const;

  // The version and CRC that the running firmware reports on the model's
  // update interface (never the vendor interface). A model without one fails
  // with OrvaneError::unsupportedSetting before anything is opened; reports
  // too short for the update protocol fail with incompatibleFirmware
  // (reportTooShort). Traced as firmwareStatus.
  DeviceFirmwareStatus firmwareStatus(const KeyboardSummary& keyboard) const;

 private:
  std::shared_ptr<ReportChannelProvider> channels_;
  Diagnostics diagnostics_;
};

}  // namespace orvane
