/*
 * Runs the custom-firmware workflow over the firmware update service, the definition source, the
 * variant store, the flash log and an injected clock. A stock package, whether downloaded from the
 * catalog or imported from a file, passes the definition's verifyStock before use, and
 * prepareInstall proves it again before building a patched image in memory under a new package id.
 * flash writes that package; verify then polls until the keyboard reports firmware, checks its CRC
 * against the image's and records the install. A stored variant's built CRC is kept or refreshed
 * only after rereading the store, so a variant edited meanwhile keeps its own.
 */
#include "OrvaneCore/CustomFirmware/CustomFirmwareService.hpp"

#include <algorithm>
#include <exception>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/FirmwarePatcher.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Firmware/MD5HexString.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

// Trimming strips white space and line breaks at both ends only, so "  Lab 1 \n" becomes "Lab 1"
// while a name of nothing but blanks is refused.
std::string validatedVariantName(std::string_view name) {
  std::string trimmed = unicode::trimmed(name, unicode::CharacterSet::whitespacesAndNewlines);
  if (trimmed.empty()) throw CustomFirmwareError::invalidVariant("name");
  return trimmed;
}

CustomFirmwareService::CustomFirmwareService(
    FirmwareUpdateService firmware, std::shared_ptr<FirmwareDefinitionSource> definitionSource,
    std::shared_ptr<FirmwareVariantStore> variantStore, std::shared_ptr<FirmwareFlashLog> flashLog,
    Now now)
    : firmware_(std::move(firmware)),
      definitionSource_(std::move(definitionSource)),
      variantStore_(std::move(variantStore)),
      flashLog_(std::move(flashLog)),
      now_(std::move(now)) {}

DefinitionCatalog CustomFirmwareService::loadDefinitions() const {
  return DefinitionCatalog::load(definitionSource_->documents());
}

FirmwarePackage CustomFirmwareService::stockPackage(const FirmwareDefinition& definition,
                                                    std::stop_token stop) const {
  // The whole release list is fetched first, then the first release whose name equals the catalog
  // name ignoring case is taken; a later release with the same name is never reached.
  const auto releases = firmware_.catalog()->releases(stop);
  const auto release = std::find_if(releases.begin(), releases.end(), [&](const auto& candidate) {
    return unicode::caseInsensitiveEqual(candidate.name(), definition.firmware.catalogName);
  });
  if (release == releases.end()) {
    throw CustomFirmwareError::stockNotInCatalog(definition.firmware.catalogName);
  }
  // Download and proof happen only after a match, so an unknown name costs no download, and a
  // package failing verifyStock is dropped by the throw.
  FirmwarePackage package = firmware_.download(*release, stop);
  definition.verifyStock(package);
  return package;
}

FirmwarePackage CustomFirmwareService::importStock(const FirmwareDefinition& definition,
                                                   std::span<const std::uint8_t> data,
                                                   std::string url) const {
  // Unlike stockPackage this reads no catalog and takes no stop token; the package comes from the
  // given bytes alone.
  FirmwarePackage package = firmware_.loadLocalPackage(data, std::move(url));
  definition.verifyStock(package);
  return package;
}

std::vector<FirmwareVariant> CustomFirmwareService::variants() const {
  // The stable sort makes the result independent of the store's order; only entries equal in both
  // date and id keep the store's relative order.
  auto list = variantStore_->variants();
  // UUIDs order bytewise, which is the order of their upper-case texts.
  std::stable_sort(list.begin(), list.end(),
                   [](const FirmwareVariant& a, const FirmwareVariant& b) {
                     if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
                     return a.id < b.id;
                   });
  return list;
}

FirmwareVariant CustomFirmwareService::createVariant(
    std::string_view name, const FirmwareDefinition& definition,
    const std::optional<FirmwareVariant>& source) const {
  // A source from another definition is refused before the clock is read or anything is saved.
  if (source && source->definitionID != definition.id) {
    throw CustomFirmwareError::variantDefinitionMismatch(source->name, definition.id);
  }
  // One clock reading serves as both creation and update date, so a new variant has them equal;
  // unlike saveVariant, this date is not floored to whole seconds.
  const auto date = now_();
  FirmwareVariant variant(UUID::random(), validatedVariantName(name), definition.id,
                          source ? source->selections : FirmwareSelections{}, date, date,
                          source ? source->builtCRC : std::nullopt);
  variantStore_->save(variant);
  return variant;
}

FirmwareVariant CustomFirmwareService::saveVariant(
    const FirmwareVariant& variant, const FirmwareDefinition& definition,
    const std::optional<FirmwarePackage>& package) const {
  if (variant.definitionID != definition.id) {
    throw CustomFirmwareError::variantDefinitionMismatch(variant.name, definition.id);
  }
  FirmwareVariant saved = variant;
  saved.name = validatedVariantName(variant.name);
  // Selections are normalised before the built CRC is settled, so the comparison with the stored
  // copy below uses the form actually saved.
  saved.selections = definition.normalizedSelections(variant.selections, false);
  // Floored to whole seconds: 12:00:05.730 becomes 12:00:05.
  saved.updatedAt = std::chrono::floor<std::chrono::seconds>(now_());
  if (package) {
    // With a package the CRC comes from a real build of the normalised selections; if the build
    // throws, nothing is saved.
    saved.builtCRC = buildImage(saved.selections, definition, *package).crc();
  } else {
    // Without a package the old CRC survives only if the stored copy with this id has identical
    // selections; a variant missing from the store, or with changed selections, is saved with no
    // built CRC.
    saved.builtCRC.reset();
    for (const auto& stored : variantStore_->variants()) {
      if (stored.id != saved.id) continue;
      if (stored.selections == saved.selections) saved.builtCRC = stored.builtCRC;
      break;
    }
  }
  variantStore_->save(saved);
  return saved;
}

void CustomFirmwareService::deleteVariant(const UUID& id) const { variantStore_->remove(id); }

std::vector<FirmwareFlashRecord> CustomFirmwareService::flashRecords() const {
  return flashLog_->records();
}

CustomFirmwareBuild CustomFirmwareService::buildImage(const FirmwareSelections& selections,
                                                      const FirmwareDefinition& definition,
                                                      const FirmwarePackage& package) const {
  // The trace's only metric is the byte size of the stock image being patched.
  const DiagnosticMetrics metrics{.bytes = package.image.firmware.size()};
  return firmware_.diagnostics().trace(
      DiagnosticOperation::customFirmwareBuild, currentDiagnosticOriginOrBackground(), metrics,
      [&] { return FirmwarePatcher::build(selections, definition, package.image); });
}

CustomFirmwareInstall CustomFirmwareService::prepareInstall(
    const std::optional<FirmwareVariant>& variant, const FirmwareDefinition& definition,
    const FirmwarePackage& package) const {
  // With no variant the install is the stock package; otherwise the definition check comes first,
  // then the stock proof, then the build, so a mismatched variant never starts a build.
  if (!variant) return CustomFirmwareInstall::stock(definition, package);
  if (variant->definitionID != definition.id) {
    throw CustomFirmwareError::variantDefinitionMismatch(variant->name, definition.id);
  }
  definition.verifyStock(package);
  CustomFirmwareBuild build = buildImage(variant->selections, definition, package);
  // Braced arguments are evaluated left to right, so the MD5 is taken from the patched bytes
  // before the image is moved out of the build; the fresh id keeps this package apart from the
  // stock one.
  FirmwarePackage custom{UUID::random(),
                         FirmwarePackage::Source::customBuild(variant->id, variant->name),
                         md5HexString(build.image.firmware), std::move(build.image)};
  return CustomFirmwareInstall{definition.id, std::move(custom), variant};
}

FlashOutcome CustomFirmwareService::flash(const CustomFirmwareInstall& install,
                                          const KeyboardSummary& keyboard, const Progress& progress,
                                          std::stop_token stop) const {
  // Only the install's package is written; its definition and variant play no part here.
  return firmware_.flash(keyboard, install.package, progress, std::move(stop));
}

DeviceFirmwareStatus CustomFirmwareService::awaitFirmware(const CustomFirmwareInstall& install,
                                                          const KeyboardID& keyboard,
                                                          std::chrono::nanoseconds timeout,
                                                          std::chrono::nanoseconds poll,
                                                          const std::stop_token& stop) const {
  return firmware_.diagnostics().trace(
      DiagnosticOperation::reconnectionVerify, currentDiagnosticOriginOrBackground(), [&] {
        // The timeout error is made up front and handed to every wait, whose failed reads may
        // replace it; whatever it holds when time runs out is what is thrown.
        std::exception_ptr pending = std::make_exception_ptr(
            OrvaneError::timeout(FirmwareUpdateService::kReconnectionTimeoutText));
        // A zero or negative timeout throws the timeout error at once, before any wait or
        // cancellation check.
        if (timeout <= std::chrono::nanoseconds::zero()) std::rethrow_exception(pending);
        const auto& clock = firmware_.clock();
        std::chrono::nanoseconds elapsed{0};
        std::optional<DeviceFirmwareStatus> status;
        while (true) {
          checkCancellation(stop);
          // Only time spent inside each wait is added, measured on the service's clock; with a 30
          // s timeout and waits that each take a 2 s poll, it gives up after about fifteen rounds.
          const auto start = clock.now();
          firmware_.waitForDeviceFirmware(keyboard, install.package, poll, status, pending, stop);
          elapsed += clock.now() - start;
          // A reported status ends the loop even if the timeout has just passed; its CRC is
          // checked by verify, not here.
          if (status) return *status;
          if (elapsed >= timeout) std::rethrow_exception(pending);
        }
      });
}

void CustomFirmwareService::record(const CustomFirmwareInstall& install, const KeyboardID& keyboard,
                                   const DeviceFirmwareStatus& status) const {
  const auto& variant = install.variant;
  // The history entry is appended first, carrying the reported CRC; a restore has no variant id or
  // name and empty selections.
  flashLog_->append(
      FirmwareFlashRecord(UUID::random(), now_(), keyboard, install.definitionID, status.crc,
                          variant ? std::optional<UUID>(variant->id) : std::nullopt,
                          variant ? std::optional<std::string>(variant->name) : std::nullopt,
                          variant ? variant->selections : FirmwareSelections{}));

  // A restore, or a variant whose built CRC already equals the reported one, needs no store
  // update.
  if (!variant || variant->builtCRC == status.crc) return;
  for (const auto& stored : variantStore_->variants()) {
    if (stored.id != variant->id) continue;
    // A variant changed since the install was prepared describes another
    // image: its built CRC stays as it is.
    if (stored.selections != variant->selections) return;
    // The stored copy is the one updated, so name or date edits made since the install was
    // prepared are kept; a variant deleted meanwhile is not recreated.
    FirmwareVariant refreshed = stored;
    refreshed.builtCRC = status.crc;
    variantStore_->save(refreshed);
    return;
  }
}

CustomFirmwareVerification CustomFirmwareService::verify(const CustomFirmwareInstall& install,
                                                         const KeyboardID& keyboard,
                                                         std::chrono::nanoseconds timeout,
                                                         std::chrono::nanoseconds poll,
                                                         std::stop_token stop) const {
  // Cancellation and the wait's errors leave verify here, with nothing recorded.
  const DeviceFirmwareStatus status = awaitFirmware(install, keyboard, timeout, poll, stop);
  if (status.crc != install.crc()) {
    throw CustomFirmwareError::verificationMismatch(install.crc(), status.crc);
  }
  // From here on the keyboard runs the new image: a failure to write down
  // that it does must not read as a failed install.
  CustomFirmwareVerification verification{status, std::nullopt};
  // Only an OrvaneError is kept in the result; an exception of another type from recording still
  // leaves verify.
  try {
    record(install, keyboard, status);
  } catch (const OrvaneError& error) {
    verification.recordingError = error;
  }
  return verification;
}

}  // namespace orvane
