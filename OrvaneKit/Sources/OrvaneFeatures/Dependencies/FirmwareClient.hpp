#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneCore/Firmware/FirmwareRelease.hpp"
#include "OrvaneCore/Firmware/FirmwareWritePermit.hpp"
#include "OrvaneCore/Firmware/FlashOutcome.hpp"
#include "OrvaneCore/Firmware/FlashProgress.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// The official firmware update path: the newest release of a model, its
// download, an updater file the user chose, the firmware a keyboard reports,
// the write with its progress, and the wait for the rebooted keyboard. Every
// member is a blocking call that may throw (OrvaneError, CancellationError
// when the calling task's stop token is requested) and may be called from
// any thread.
//
// Built without arguments every member is unimplemented (the test value,
// which is also the preview value); the composition root fills all seven, in
// this order.
struct FirmwareClient {
  // Called for every step of a write, on the writing thread, before the
  // write goes on (the firmware update service's progress type).
  using Progress = std::function<void(const FlashProgress&)>;

  // The largest updater file loadLocal reads; the updaters are a few
  // megabytes.
  static constexpr std::size_t kLocalFileLimit = std::size_t{64} << 20;
  // How long verifyAfterFlash waits for the keyboard, and how often it looks.
  static constexpr std::chrono::seconds kVerifyTimeout{60};
  static constexpr std::chrono::seconds kVerifyPollInterval{1};

  // The model's newest release in the catalog; none when the model has no
  // catalog name or no release of it. The catalog is listed in any case, so
  // a failing catalog fails every call.
  std::function<std::optional<FirmwareRelease>(const KeyboardModel& model)> latestRelease =
      unimplementedFailing("FirmwareClient", "latestRelease");
  // Downloads the release's updater, checks its MD5
  // (OrvaneError::checksumMismatch) and opens it as a package.
  std::function<FirmwarePackage(const FirmwareRelease& release)> download =
      unimplementedFailing("FirmwareClient", "download");
  // Opens the updater file the user chose: read whole, only when it is a
  // regular file of at most kLocalFileLimit bytes (else, or when the read
  // fails, OrvaneError::storage with the reason), then checked as an updater.
  std::function<FirmwarePackage(const std::filesystem::path& file)> loadLocal =
      unimplementedFailing("FirmwareClient", "loadLocal");
  // The version and CRC the keyboard reports on the package's update
  // interface.
  std::function<DeviceFirmwareStatus(const KeyboardID& keyboard, const FirmwarePackage& package)>
      deviceFirmware = unimplementedFailing("FirmwareClient", "deviceFirmware");
  // Called on the main thread as the user confirms a write, before anything
  // of it runs: the write's permit, which the write holds until it has ended
  // (a quit waits for it meanwhile); none once a quit has begun, and then the
  // write must not start. Never blocks.
  std::function<std::optional<FirmwareWritePermit>()> beginWrite =
      unimplementedReturning("FirmwareClient", "beginWrite");
  // Writes the package's image (OrvaneError::incompatibleFirmware before
  // anything is written when it does not fit), holding the keyboard's lock
  // and busy mark for the whole write; records nothing.
  std::function<FlashOutcome(const KeyboardSummary& keyboard, const FirmwarePackage& package,
                             const Progress& progress)>
      flash = unimplementedFailing("FirmwareClient", "flash");
  // Waits for the rebooted keyboard (kVerifyTimeout, looking every
  // kVerifyPollInterval) and gives the first status read, compared with
  // nothing; after the limit, the last failed read's error or
  // OrvaneError::timeout("设备未重新连接").
  std::function<DeviceFirmwareStatus(const KeyboardID& keyboard, const FirmwarePackage& package)>
      verifyAfterFlash = unimplementedFailing("FirmwareClient", "verifyAfterFlash");

  // Every member reports "Unimplemented: 'FirmwareClient.<member>'" and throws
  // UnimplementedError naming it; beginWrite, which cannot fail, admits
  // nothing.
  static FirmwareClient testValue() { return {}; }
  // The same as the test value: a preview has no firmware to offer.
  static FirmwareClient previewValue() { return {}; }
};

}  // namespace orvane
