#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/KeyboardDiscoveryPort.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"
#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"
#include "OrvaneCore/Firmware/FirmwareDownloadPort.hpp"
#include "OrvaneCore/Firmware/FirmwareFlasher.hpp"
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneCore/Firmware/FirmwareRelease.hpp"
#include "OrvaneCore/Firmware/FlashOutcome.hpp"

namespace orvane {

// The one way official firmware reaches a keyboard: finds the newest release
// of a model, downloads and checks it, turns an updater file the user picked
// into a checked package, writes a package to a keyboard's update interface,
// reads the firmware a keyboard reports there, and after the reboot that ends
// an update waits for the keyboard to come back and reads it again.
//
// A plain value that holds its ports and nothing else; copies share them, and
// any number of operations may run at once. Each flash or firmware read opens
// its own channel and closes it before returning, on every path. Marking a
// keyboard busy is not done here: callers run `flash` inside
// FirmwareActivity::withFirmwareUpdate and verify outside it.
//
// Every operation that may wait takes a stop token and gives up with
// CancellationError once it is requested. Errors of the ports and of the
// flasher pass through unchanged; nothing is retried.
class FirmwareUpdateService {
 public:
  // The clock of the reconnection wait: `sleep` waits for a duration (no
  // tolerance) and throws CancellationError when the token is requested
  // before or during it; `now` reads the clock, so that each attempt is
  // measured on the clock that sleeps.
  struct Clock {
    std::function<std::chrono::nanoseconds()> now;
    std::function<void(std::chrono::nanoseconds, const std::stop_token&)> sleep;

    // Readings and sleeps on the continuous clock (counting through suspend).
    static Clock continuous();
  };

  using Progress = FirmwareFlasher::Progress;

  static constexpr const char* kReconnectionTimeoutText = "设备未重新连接";

  FirmwareUpdateService(std::shared_ptr<FirmwareCatalogPort> catalog,
                        std::shared_ptr<FirmwareDownloadPort> downloader,
                        std::shared_ptr<ReportChannelProvider> channels,
                        std::shared_ptr<KeyboardDiscoveryPort> discovery,
                        FirmwareFlasher::Timeouts timeouts, Diagnostics diagnostics, Clock clock);

  // The newest release of `model` in the catalog (FirmwareRelease::latest);
  // none when the model has no official package. The catalog's errors pass
  // through.
  std::optional<FirmwareRelease> latestRelease(const KeyboardModel& model,
                                               std::stop_token stop) const;

  // The release's updater, downloaded and checked against the release's MD5
  // (makePackage). Traced as firmwareDownload.
  FirmwarePackage download(const FirmwareRelease& release, std::stop_token stop) const;

  // A package of an updater file that the caller has read; `url` becomes its
  // source. No MD5 is compared. Traced as firmwareParse.
  FirmwarePackage loadLocalPackage(std::span<const std::uint8_t> bytes, std::string url) const;

  // Writes the package's image to the keyboard over the update interface that
  // the image names, reporting every step to `progress`. A package that does
  // not fit fails with OrvaneError::incompatibleFirmware before anything is
  // opened; reports too short for the update protocol fail the same way
  // (reportTooShort) once the channel is open. Traced as firmwareFlash,
  // ending success, deviceRebooted or unconfirmed by the outcome.
  FlashOutcome flash(const KeyboardSummary& keyboard, const FirmwarePackage& package,
                     const Progress& progress, std::stop_token stop) const;

  // The version and CRC that the keyboard's firmware reports on the update
  // interface that the package names. Traced as firmwareStatus.
  DeviceFirmwareStatus deviceFirmware(const KeyboardID& keyboard, const FirmwarePackage& package,
                                      std::stop_token stop) const;

  // Waits for the keyboard to come back after the reboot that ends a flash
  // and returns the firmware it reports, as reported (not compared with the
  // package). Attempts (waitForDeviceFirmware) run one after another while
  // their measured durations add up to less than `timeout`; after that it
  // fails with the last read's error, or OrvaneError::timeout("设备未重新连接")
  // when no read failed. A timeout of zero or less fails at once. Traced as
  // reconnectionVerify.
  DeviceFirmwareStatus verifyAfterFlash(const KeyboardID& keyboard, const FirmwarePackage& package,
                                        std::chrono::nanoseconds timeout,
                                        std::chrono::nanoseconds pollInterval,
                                        std::stop_token stop) const;

  // One reconnection attempt: sleeps for `pollInterval`, lists the keyboards,
  // and when the wanted one is present with the package's update interface
  // reads its firmware into `status`. A failed read becomes `lastError` and
  // the attempt returns normally; only a cancellation (and the discovery
  // port's own failures) propagate.
  void waitForDeviceFirmware(const KeyboardID& keyboard, const FirmwarePackage& package,
                             std::chrono::nanoseconds pollInterval,
                             std::optional<DeviceFirmwareStatus>& status,
                             std::exception_ptr& lastError, std::stop_token stop) const;

  // The checks shared by every package: the MD5 of the whole updater
  // (firmwareMD5), compared with `expectedMD5` in upper case when one is
  // given (OrvaneError::checksumMismatch, before the image is extracted); the
  // image's extraction (firmwareExtract) and its Telink checks
  // (firmwareCRC), whose errors pass through. The package gets a new
  // identifier.
  static FirmwarePackage makePackage(std::span<const std::uint8_t> bytes,
                                     FirmwarePackage::Source source,
                                     const std::optional<std::string>& expectedMD5,
                                     const Diagnostics& diagnostics);

  const std::shared_ptr<FirmwareCatalogPort>& catalog() const { return catalog_; }
  const std::shared_ptr<FirmwareDownloadPort>& downloader() const { return downloader_; }
  const std::shared_ptr<ReportChannelProvider>& channels() const { return channels_; }
  const Diagnostics& diagnostics() const { return diagnostics_; }
  const std::shared_ptr<KeyboardDiscoveryPort>& discovery() const { return discovery_; }
  const FirmwareFlasher::Timeouts& timeouts() const { return timeouts_; }
  const Clock& clock() const { return clock_; }

 private:
  std::shared_ptr<FirmwareCatalogPort> catalog_;
  std::shared_ptr<FirmwareDownloadPort> downloader_;
  std::shared_ptr<ReportChannelProvider> channels_;
  Diagnostics diagnostics_;
  std::shared_ptr<KeyboardDiscoveryPort> discovery_;
  FirmwareFlasher::Timeouts timeouts_;
  Clock clock_;
};

}  // namespace orvane
