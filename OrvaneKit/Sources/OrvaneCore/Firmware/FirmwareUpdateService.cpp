/*
 * Implements the firmware service, wrapping each public operation in a diagnostics trace.
 * makePackage hashes the whole updater, compares the digest when one is expected, extracts the
 * image and runs its Telink checks; download and loadLocalPackage differ only in where the bytes
 * and the source come from. flash and deviceFirmware open a channel on the image's usage page and
 * report ID, hold it in an OpenedChannel, and hand it to a FirmwareFlasher. verifyAfterFlash
 * repeats waitForDeviceFirmware, adding up each attempt's duration on the injected clock, until a
 * read succeeds or the time is spent.
 */
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneCore/Domain/OpenedChannel.hpp"

#include <stdexcept>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/MD5HexString.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

namespace {

// Metrics carrying only a byte count, so the hashing, extraction and parse traces record the
// updater's size.
DiagnosticMetrics byteCount(std::size_t count) {
  return DiagnosticMetrics{.bytes = static_cast<std::uint64_t>(count)};
}

}  // namespace

FirmwareUpdateService::Clock FirmwareUpdateService::Clock::continuous() {
  // `now` is the time since the continuous clock's epoch; only differences between two readings
  // are used, in verifyAfterFlash.
  return Clock{
      [] { return ContinuousClock::now().time_since_epoch(); },
      sleepForContinuous,
  };
}

FirmwareUpdateService::FirmwareUpdateService(std::shared_ptr<FirmwareCatalogPort> catalog,
                                             std::shared_ptr<FirmwareDownloadPort> downloader,
                                             std::shared_ptr<ReportChannelProvider> channels,
                                             std::shared_ptr<KeyboardDiscoveryPort> discovery,
                                             FirmwareFlasher::Timeouts timeouts,
                                             Diagnostics diagnostics, Clock clock)
    : catalog_(std::move(catalog)),
      downloader_(std::move(downloader)),
      channels_(std::move(channels)),
      diagnostics_(std::move(diagnostics)),
      discovery_(std::move(discovery)),
      timeouts_(timeouts),
      clock_(std::move(clock)) {
  // Ports are checked once here, so no operation tests them for null later.
  if (!catalog_ || !downloader_ || !channels_ || !discovery_) {
    throw std::invalid_argument("a firmware update service needs all of its ports");
  }
  // Both clock functions are called without checks during the reconnection wait, so an empty one
  // is refused at construction instead.
  if (!clock_.now || !clock_.sleep) {
    throw std::invalid_argument("a firmware update service needs a clock");
  }
}

std::optional<FirmwareRelease> FirmwareUpdateService::latestRelease(const KeyboardModel& model,
                                                                    std::stop_token stop) const {
  // The stop token reaches only the catalog fetch; choosing the release afterwards cannot be
  // cancelled.
  return FirmwareRelease::latest(model, catalog_->releases(std::move(stop)));
}

FirmwarePackage FirmwareUpdateService::makePackage(std::span<const std::uint8_t> bytes,
                                                   FirmwarePackage::Source source,
                                                   const std::optional<std::string>& expectedMD5,
                                                   const Diagnostics& diagnostics) {
  // One origin is taken for all three traces, so the MD5, extraction and CRC steps are attributed
  // alike.
  const auto origin = currentDiagnosticOriginOrBackground();
  std::string md5 = diagnostics.trace(DiagnosticOperation::firmwareMD5, origin,
                                      byteCount(bytes.size()), [&] { return md5HexString(bytes); });
  // The expected digest is upper-cased before the comparison, so a catalog value written in lower
  // case still matches. A mismatch throws before extraction, so a wrong file is never parsed.
  if (expectedMD5) {
    const std::string expected = unicode::uppercased(*expectedMD5);
    if (md5 != expected) {
      throw OrvaneError::checksumMismatch("文件 MD5 " + md5 + " ≠ 目录值 " + expected);
    }
  }
  UpdaterImage image =
      diagnostics.trace(DiagnosticOperation::firmwareExtract, origin, byteCount(bytes.size()),
                        [&] { return UpdaterImage::fromUpdater(bytes); });
  // The image is packaged only if validateTelink returns without throwing.
  diagnostics.trace(DiagnosticOperation::firmwareCRC, origin, [&] { image.validateTelink(); });
  // A fresh random identifier on every call means two packages built from the same bytes still
  // compare unequal.
  return FirmwarePackage{UUID::random(), std::move(source), std::move(md5), std::move(image)};
}

FirmwarePackage FirmwareUpdateService::download(const FirmwareRelease& release,
                                                std::stop_token stop) const {
  return diagnostics_.trace(
      DiagnosticOperation::firmwareDownload, currentDiagnosticOriginOrBackground(), [&] {
        // The stop token is used only by the download; makePackage takes no token and runs to
        // completion once the bytes arrive.
        const std::vector<std::uint8_t> bytes = downloader_->download(release, std::move(stop));
        // The downloader checks the digest too; the package is checked here
        // whatever the downloader did.
        return makePackage(bytes, FirmwarePackage::Source::catalog(release), release.md5(),
                           diagnostics_);
      });
}

FirmwarePackage FirmwareUpdateService::loadLocalPackage(std::span<const std::uint8_t> bytes,
                                                        std::string url) const {
  // The parse trace wraps the whole of makePackage, whose MD5, extraction and CRC traces nest
  // inside it. With no expected MD5, only the image checks can fail.
  return diagnostics_.trace(DiagnosticOperation::firmwareParse,
                            currentDiagnosticOriginOrBackground(), byteCount(bytes.size()), [&] {
                              return makePackage(bytes,
                                                 FirmwarePackage::Source::localFile(std::move(url)),
                                                 std::nullopt, diagnostics_);
                            });
}

FlashOutcome FirmwareUpdateService::flash(const KeyboardSummary& keyboard,
                                          const FirmwarePackage& package, const Progress& progress,
                                          std::stop_token stop) const {
  // The mapper turns the returned FlashOutcome into the trace's result, so a flash that ended
  // rebooted or unconfirmed is recorded as such and not as plain success.
  return diagnostics_.trace(
      DiagnosticOperation::firmwareFlash, currentDiagnosticOriginOrBackground(),
      DiagnosticMetrics{}, [](FlashOutcome outcome) { return diagnosticOutcome(outcome); },
      [&] {
        // Compatibility is checked before any channel is opened, so a package that does not fit
        // never reaches the device.
        auto reasons = package.incompatibilities(keyboard);
        if (!reasons.empty()) throw OrvaneError::incompatibleFirmware(std::move(reasons));
        const UpdaterImage& image = package.image;
        // The channel stays held by OpenedChannel until this lambda exits, whether the flasher
        // constructor throws reportTooShort, the flash throws, or it returns an outcome.
        OpenedChannel channel(
            channels_->openChannel(keyboard.id, image.usagePage, image.reportID, stop));
        // Checks the output report length before anything is sent.
        const FirmwareFlasher flasher(channel.get(), image.reportID, timeouts_, diagnostics_);
        return flasher.flash(image, progress, stop);
      });
}

DeviceFirmwareStatus FirmwareUpdateService::deviceFirmware(const KeyboardID& keyboard,
                                                           const FirmwarePackage& package,
                                                           std::stop_token stop) const {
  return diagnostics_.trace(
      DiagnosticOperation::firmwareStatus, currentDiagnosticOriginOrBackground(), [&] {
        // Always the interface that the package names, never the catalog's.
        const UpdaterImage& image = package.image;
        OpenedChannel channel(
            channels_->openChannel(keyboard, image.usagePage, image.reportID, stop));
        const FirmwareFlasher flasher(channel.get(), image.reportID, timeouts_, diagnostics_);
        // The read waits at most timeouts_.reply for the version reply, then throws
        // OrvaneError::timeout.
        return flasher.readVersion(stop);
      });
}

void FirmwareUpdateService::waitForDeviceFirmware(const KeyboardID& keyboard,
                                                  const FirmwarePackage& package,
                                                  std::chrono::nanoseconds pollInterval,
                                                  std::optional<DeviceFirmwareStatus>& status,
                                                  std::exception_ptr& lastError,
                                                  std::stop_token stop) const {
  // The sleep comes first, so even the first attempt gives the rebooting keyboard pollInterval to
  // return; it throws CancellationError once stop is requested.
  clock_.sleep(pollInterval, stop);
  bool present = false;
  // If the keyboard is absent from the list, or listed without the package's usage page, the
  // attempt ends with status and lastError left untouched.
  for (const KeyboardSummary& candidate : discovery_->keyboards()) {
    if (candidate.id == keyboard && candidate.exposes(package.image.usagePage)) {
      present = true;
      break;
    }
  }
  if (!present) return;
  // Cancellation is rethrown before the general handler, so it ends the whole wait. Any other read
  // failure is kept, for verifyAfterFlash to rethrow if the time runs out.
  try {
    status = deviceFirmware(keyboard, package, stop);
  } catch (const CancellationError&) {
    throw;
  } catch (const std::exception&) {
    lastError = std::current_exception();
  }
}

DeviceFirmwareStatus FirmwareUpdateService::verifyAfterFlash(const KeyboardID& keyboard,
                                                             const FirmwarePackage& package,
                                                             std::chrono::nanoseconds timeout,
                                                             std::chrono::nanoseconds pollInterval,
                                                             std::stop_token stop) const {
  return diagnostics_.trace(
      DiagnosticOperation::reconnectionVerify, currentDiagnosticOriginOrBackground(),
      [&]() -> DeviceFirmwareStatus {
        // The error starts as the reconnection timeout and is replaced by each failed read, so the
        // error thrown at the end is the most recent one.
        std::exception_ptr lastError =
            std::make_exception_ptr(OrvaneError::timeout(kReconnectionTimeoutText));
        std::chrono::nanoseconds elapsed{0};
        std::optional<DeviceFirmwareStatus> status;
        // With a timeout of zero or less the loop never runs, and the timeout error is thrown at
        // once. Elapsed time counts whole attempts, sleep included: with a 5 s timeout and a 1 s
        // interval, about five attempts run, and the last one may end past the timeout.
        while (elapsed < timeout) {
          checkCancellation(stop);
          status.reset();
          const auto start = clock_.now();
          waitForDeviceFirmware(keyboard, package, pollInterval, status, lastError, stop);
          // The duration is measured on the same clock that sleeps, so sleeps and readings agree
          // on how much time has passed.
          elapsed += clock_.now() - start;
          if (status) return *status;
        }
        // Reached only when every attempt ended without a status.
        std::rethrow_exception(lastError);
      });
}

}  // namespace orvane
