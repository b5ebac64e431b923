#pragma once

#include <functional>
#include <vector>

#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneFeatures/Dependencies/SampleStreams.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// How features list the connected keyboards, follow that list and read one
// keyboard. Members may be called from any thread; the reads are blocking
// calls that may throw (OrvaneError, CancellationError) and take the
// keyboard's channel in turn with its other users.
//
// Built without arguments every member is unimplemented (the test value);
// the composition root fills all five, in this order.
struct KeyboardClient {
  // The keyboards connected now; empty when none is. Never fails.
  std::function<std::vector<KeyboardSummary>()> keyboards =
      unimplementedReturning("KeyboardClient", "keyboards");
  // A new stream on every call, returning at once: the list connected at the
  // call, then the whole list after every change; only the newest undelivered
  // list is kept. It never finishes by itself; while one is read, the
  // keyboard services learn which keyboards are connected.
  std::function<AsyncStream<std::vector<KeyboardSummary>>()> updates =
      unimplementedReturning("KeyboardClient", "updates",
                             [] { return finishedSampleStream<std::vector<KeyboardSummary>>(); });
  // One read over the vendor protocol: battery, status block and every
  // profile. OrvaneError::unsupportedModel before anything is sent for a
  // keyboard outside the catalog.
  std::function<VendorSnapshot(const KeyboardSummary& keyboard)> vendorSnapshot =
      unimplementedFailing("KeyboardClient", "vendorSnapshot");
  // The battery alone; OrvaneError::unsupportedSetting ("… 是有线键盘，没有电量")
  // for a wired model, without an exchange.
  std::function<BatteryStatus(const KeyboardSummary& keyboard)> battery =
      unimplementedFailing("KeyboardClient", "battery");
  // Firmware version and CRC over the update interface;
  // OrvaneError::unsupportedSetting for a model without one.
  std::function<DeviceFirmwareStatus(const KeyboardSummary& keyboard)> firmwareStatus =
      unimplementedFailing("KeyboardClient", "firmwareStatus");

  // Every member reports "Unimplemented: 'KeyboardClient.<member>'"; the
  // list is empty, the stream finished, the reads throw UnimplementedError.
  static KeyboardClient testValue() { return {}; }
  // The sample keyboard and its sample reads, whatever keyboard is asked for.
  static KeyboardClient previewValue();

  // "TAROK 75" on "046A:01E2@03100000", of the catalog's "QV TAROK 75".
  static const KeyboardSummary& previewKeyboard();
  // 95 %, charging, from the reply 5F 01 00 00 00 00.
  static const BatteryStatus& previewBattery();
  // The sample battery, a wired status block and the configuration client's
  // sample configuration.
  static const VendorSnapshot& previewSnapshot();
  // Version 0, CRC 0xCFE1A03E.
  static constexpr DeviceFirmwareStatus kPreviewFirmwareStatus{0, 0xCFE1A03E};
};

}  // namespace orvane
