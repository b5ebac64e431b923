#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/CustomFirmware/CustomFirmwareInstall.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareVerification.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionCatalog.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareFlashRecord.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"
#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneCore/Firmware/FlashOutcome.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/Dependencies/FirmwareClient.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// The custom firmware screen's only way to the custom-firmware service and
// the firmware paths: definitions, the stock image, variants, the flash
// history, preparing, writing and verifying an install. Every member is a
// blocking call that may throw (CustomFirmwareError, OrvaneError,
// CancellationError when the calling task's stop token is requested) and may
// be called from any thread.
//
// Built without arguments every member is unimplemented (the test value,
// which is also the preview value); the composition root fills all
// thirteen, in this order, and names the definitions folder.
struct CustomFirmwareClient {
  using Progress = FirmwareClient::Progress;

  // The largest updater file importStock reads.
  static constexpr std::size_t kImportFileLimit = FirmwareClient::kLocalFileLimit;
  // How long verify waits for the keyboard, and how often it looks.
  static constexpr std::chrono::seconds kVerifyTimeout = FirmwareClient::kVerifyTimeout;
  static constexpr std::chrono::seconds kVerifyPollInterval = FirmwareClient::kVerifyPollInterval;

  // The valid definitions, and one error per definition file refused.
  std::function<DefinitionCatalog()> loadDefinitions =
      unimplementedFailing("CustomFirmwareClient", "loadDefinitions");
  // The official package the definition's fingerprint names, downloaded and
  // proven to be its stock image (stockNotInCatalog, stockMismatch).
  std::function<FirmwarePackage(const FirmwareDefinition& definition)> stockPackage =
      unimplementedFailing("CustomFirmwareClient", "stockPackage");
  // The updater file the user chose: read whole, only when it is a regular
  // file of at most kImportFileLimit bytes (else, or when the read fails,
  // OrvaneError::storage with the reason), then opened and proven as
  // stockPackage does.
  std::function<FirmwarePackage(const FirmwareDefinition& definition,
                                const std::filesystem::path& file)>
      importStock = unimplementedFailing("CustomFirmwareClient", "importStock");
  // Every saved variant.
  std::function<std::vector<FirmwareVariant>()> variants =
      unimplementedFailing("CustomFirmwareClient", "variants");
  // The flash history, newest first; empty without one.
  std::function<std::vector<FirmwareFlashRecord>()> flashRecords =
      unimplementedFailing("CustomFirmwareClient", "flashRecords");
  // A new stored variant named `name` (trimmed; invalidVariant("name") when
  // blank), with the source's selections and built CRC when one is given
  // (variantDefinitionMismatch for a source of another definition).
  std::function<FirmwareVariant(const std::string& name, const FirmwareDefinition& definition,
                                const std::optional<FirmwareVariant>& source)>
      createVariant = unimplementedFailing("CustomFirmwareClient", "createVariant");
  // Stores the edited variant as the service normalises it; with the stock
  // package its image is built and its CRC kept, without one an earlier
  // build's CRC is kept only for unchanged selections.
  std::function<FirmwareVariant(const FirmwareVariant& variant,
                                const FirmwareDefinition& definition,
                                const std::optional<FirmwarePackage>& stock)>
      saveVariant = unimplementedFailing("CustomFirmwareClient", "saveVariant");
  // Removes the saved variant; one that does not exist is no error.
  std::function<void(const UUID& id)> deleteVariant =
      unimplementedFailing("CustomFirmwareClient", "deleteVariant");
  // What to write: the image built for the variant, or without one the
  // proven stock package, which restores the stock firmware.
  std::function<CustomFirmwareInstall(const std::optional<FirmwareVariant>& variant,
                                      const FirmwareDefinition& definition,
                                      const FirmwarePackage& stock)>
      prepareInstall = unimplementedFailing("CustomFirmwareClient", "prepareInstall");
  // The keyboard's firmware version and CRC.
  std::function<DeviceFirmwareStatus(const KeyboardSummary& keyboard)> deviceFirmware =
      unimplementedFailing("CustomFirmwareClient", "deviceFirmware");
  // As FirmwareClient::beginWrite: the permit of the install the user
  // confirms, which the write holds until it has ended; none once a quit has
  // begun, and then nothing may be written.
  std::function<std::optional<FirmwareWritePermit>()> beginWrite =
      unimplementedReturning("CustomFirmwareClient", "beginWrite");
  // Writes the install's package, holding the keyboard's lock and busy mark
  // for the whole write; records nothing.
  std::function<FlashOutcome(const CustomFirmwareInstall& install, const KeyboardSummary& keyboard,
                             const Progress& progress)>
      flash = unimplementedFailing("CustomFirmwareClient", "flash");
  // Waits for the rebooted keyboard (kVerifyTimeout, looking every
  // kVerifyPollInterval); a CRC other than the image's fails with
  // verificationMismatch at once, an equal one is recorded in the flash
  // history and its status given. A failure to record it does not fail the
  // install: it comes back in the result's recordingError. After the limit:
  // the last failed read's error or OrvaneError::timeout("设备未重新连接");
  // nothing is recorded.
  std::function<CustomFirmwareVerification(const CustomFirmwareInstall& install,
                                           const KeyboardID& keyboard)>
      verify = unimplementedFailing("CustomFirmwareClient", "verify");

  // The folder whose definition files loadDefinitions reads beside the
  // bundled ones, where the user puts their own; none when no folder is read
  // (in simulation the definitions come with the simulated keyboards).
  std::optional<std::filesystem::path> definitionsFolder;

  // Every member reports "Unimplemented: 'CustomFirmwareClient.<member>'" and
  // throws UnimplementedError naming it; beginWrite admits nothing.
  static CustomFirmwareClient testValue() { return {}; }
  // The same as the test value.
  static CustomFirmwareClient previewValue() { return {}; }
};

}  // namespace orvane
