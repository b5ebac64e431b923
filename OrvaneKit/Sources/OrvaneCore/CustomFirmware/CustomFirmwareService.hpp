#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/CustomFirmware/CustomFirmwareBuild.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareInstall.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareVerification.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionCatalog.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinition.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareDefinitionSource.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareFlashLog.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareFlashRecord.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareVariant.hpp"
#include "OrvaneCore/CustomFirmware/FirmwareVariantStore.hpp"
#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneCore/Firmware/FlashOutcome.hpp"

namespace orvane {

// Trims white space and line breaks around a variant name; throws
// CustomFirmwareError::invalidVariant("name") when nothing is left.
std::string validatedVariantName(std::string_view name);

// The custom-firmware lab: loads definitions, proves stock packages, keeps
// variants, builds images, installs and verifies them, and hands out the
// flash history. A value whose copies share its ports; it keeps no state.
// Operations that wait take a stop token and give up with CancellationError.
class CustomFirmwareService {
 public:
  using Now = std::function<std::chrono::system_clock::time_point()>;
  using Progress = FirmwareUpdateService::Progress;

  CustomFirmwareService(FirmwareUpdateService firmware,
                        std::shared_ptr<FirmwareDefinitionSource> definitionSource,
                        std::shared_ptr<FirmwareVariantStore> variantStore,
                        std::shared_ptr<FirmwareFlashLog> flashLog, Now now);

  // Every document of the source parsed into a catalog; a refused document
  // goes to `rejected`. The source's errors pass through.
  DefinitionCatalog loadDefinitions() const;

  // The definition's stock release from the official catalog (matched by
  // name ignoring case), downloaded and proven. Throws stockNotInCatalog,
  // the catalog's or download's errors, or verifyStock's.
  FirmwarePackage stockPackage(const FirmwareDefinition& definition, std::stop_token stop) const;
  // An updater file the user picked, read as a package and proven.
  FirmwarePackage importStock(const FirmwareDefinition& definition,
                              std::span<const std::uint8_t> data, std::string url) const;

  // Every stored variant, earliest created first, ties by id text.
  std::vector<FirmwareVariant> variants() const;
  // A new variant named `name` (trimmed), with the source's selections and
  // built CRC, saved.
  FirmwareVariant createVariant(std::string_view name, const FirmwareDefinition& definition,
                                const std::optional<FirmwareVariant>& source) const;
  // Saves the variant with a trimmed name, normalised selections, a new
  // update date and a built CRC: that of a fresh build when a stock package
  // is given, else the stored one while the selections are unchanged.
  FirmwareVariant saveVariant(const FirmwareVariant& variant, const FirmwareDefinition& definition,
                              const std::optional<FirmwarePackage>& package) const;
  void deleteVariant(const UUID& id) const;
  std::vector<FirmwareFlashRecord> flashRecords() const;

  // FirmwarePatcher::build inside a customFirmwareBuild span.
  CustomFirmwareBuild buildImage(const FirmwareSelections& selections,
                                 const FirmwareDefinition& definition,
                                 const FirmwarePackage& package) const;

  // The install of a variant (a package built in memory) or, without one, of
  // the stock package to restore it.
  CustomFirmwareInstall prepareInstall(const std::optional<FirmwareVariant>& variant,
                                       const FirmwareDefinition& definition,
                                       const FirmwarePackage& package) const;
  // Writes the install's package through the firmware update service.
  // Callers hold the keyboard's firmware activity around it.
  FlashOutcome flash(const CustomFirmwareInstall& install, const KeyboardSummary& keyboard,
                     const Progress& progress, std::stop_token stop) const;
  // Waits for the keyboard to come back, compares its CRC with the image's
  // (CustomFirmwareError::verificationMismatch, nothing recorded), then
  // records the install and refreshes the variant's built CRC. Throws the
  // wait's errors (OrvaneError::timeout("设备未重新连接") or the last failed
  // read) and CancellationError; a failure to record is reported in the
  // result, not thrown.
  CustomFirmwareVerification verify(const CustomFirmwareInstall& install,
                                    const KeyboardID& keyboard, std::chrono::nanoseconds timeout,
                                    std::chrono::nanoseconds poll, std::stop_token stop) const;

  const FirmwareUpdateService& firmware() const { return firmware_; }

 private:
  DeviceFirmwareStatus awaitFirmware(const CustomFirmwareInstall& install,
                                     const KeyboardID& keyboard, std::chrono::nanoseconds timeout,
                                     std::chrono::nanoseconds poll,
                                     const std::stop_token& stop) const;
  void record(const CustomFirmwareInstall& install, const KeyboardID& keyboard,
              const DeviceFirmwareStatus& status) const;

  FirmwareUpdateService firmware_;
  std::shared_ptr<FirmwareDefinitionSource> definitionSource_;
  std::shared_ptr<FirmwareVariantStore> variantStore_;
  std::shared_ptr<FirmwareFlashLog> flashLog_;
  Now now_;
};

}  // namespace orvane
