/*
 * Runs the custom-firmware service end to end against a simulated keyboard hub. A variant is
 * saved, built from the stock package, flashed and verified after the restart, and then stock is
 * restored. Lab wires hub, channel provider, stock catalog, firmware update service and
 * custom-firmware service, and the last two share one in-memory variant store and flash log. Its
 * helpers flash and wait for the restart before any verify. The tests check which firmware
 * InstalledFirmware identifies and what flash records are written, including that a timeout, a
 * wrong CRC or a cancelled transfer leaves none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareService.hpp"
#include "OrvaneCore/CustomFirmware/InstalledFirmware.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"
#include "OrvaneCore/Protocol/ProcessLocalDeviceLock.hpp"
#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"
#include "OrvaneSimulation/SimulatedFirmwareDefinitions.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"
#include "OrvaneTestSupport/InMemoryFlashLog.hpp"
#include "OrvaneTestSupport/InMemoryVariantStore.hpp"
#include "SimulationTestSupport.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;
using namespace std::chrono_literals;

// The custom-firmware lab over the simulated hub as the application wires it
// in simulation: the stock catalog over the scenario model's catalog, the
// simulated definitions, and the update service behind gate and lease.
struct Lab {
  // Members are built in declaration order, and later ones receive earlier ones. So hub must stay
  // above the members built from it, and variantStore and flashLog must stay above service.
  std::shared_ptr<SimulatedKeyboardHub> hub;
  std::shared_ptr<ExclusiveChannelProvider> channels;
  std::shared_ptr<SimulatedStockCatalog> catalog;
  std::shared_ptr<InMemoryVariantStore> variantStore = std::make_shared<InMemoryVariantStore>();
  std::shared_ptr<InMemoryFlashLog> flashLog = std::make_shared<InMemoryFlashLog>();
  FirmwareUpdateService firmware;
  CustomFirmwareService service;
  // The first definition loaded for the keyboard's model, assigned in the constructor body.
  FirmwareDefinition definition;
  KeyboardSummary keyboard;

  // The customfw scenario with its restart delay replaced, so a test can make the keyboard come
  // back later than any wait allows.
  static SimulatedKeyboardScenario scenario(std::chrono::nanoseconds rebootDelay) {
    auto scenario = parseSimulationScenario("customfw");
    scenario.rebootDelay = rebootDelay;
    return scenario;
  }

  // The catalog offers release 0x0118 for the scenario's model, which updateOfficially installs in
  // place of the image the definition knows.
  explicit Lab(std::chrono::nanoseconds rebootDelay = 30ms)
      : hub(makeHub(scenario(rebootDelay))),
        channels(std::make_shared<ExclusiveChannelProvider>(
            hub, std::make_shared<ExclusiveChannelProvider::Gate>(),
            std::make_shared<ProcessLocalDeviceLock>(), Diagnostics::disabled())),
        catalog(std::make_shared<SimulatedStockCatalog>(
            SimulatedFirmwareCatalog(hub->scenario().model, 0x0118))),
        firmware(catalog, catalog, channels, hub, {2s, 2s, 2s, 2s}, Diagnostics::disabled(),
                 FirmwareUpdateService::Clock::continuous()),
        service(firmware, std::make_shared<SimulatedFirmwareDefinitions>(), variantStore, flashLog,
                [] { return std::chrono::system_clock::now(); }),
        keyboard(hub->keyboards().at(0)) {
    // Every simulated definition must load. at(0) throws if none matches the keyboard's model,
    // stopping the test before any flash.
    const auto loaded = service.loadDefinitions();
    EXPECT_TRUE(loaded.rejected.empty());
    definition = loaded.definitionsFor(*keyboard.modelRow()).at(0);
  }

  std::vector<FirmwareDefinition> definitions() const { return {definition}; }

  // Identifies the running image from the hub's current CRC against the one definition, the saved
  // variants and the flash records, so the result reflects every flash and verify so far.
  InstalledFirmware installed() const {
    return InstalledFirmware::identify(hub->firmwareCRC(), definitions(), service.variants(),
                                       service.flashRecords());
  }

  // Flashes and returns once the keyboard has gone away for its restart (or,
  // should this thread have been slow, is already back with the new image):
  // right after the flash it still answers with its old firmware for a
  // moment. The list stream keeps only the newest list, so both are checked.
  FlashOutcome flashUntilRestart(const CustomFirmwareInstall& install) {
    // The subscription is taken before the flash so that the keyboard's disappearance right after
    // it is not missed.
    auto updates = hub->updates();
    const auto outcome = service.flash(install, keyboard, [](const FlashProgress&) {}, {});
    // Stops on the first empty list or on the new CRC, whichever comes first.
    while (!updates.next().value().empty() && hub->firmwareCRC() != install.crc()) {
    }
    return outcome;
  }

  // The name carries surrounding spaces and mac.f9 is set to "stock". The install test checks that
  // the saved variant has the trimmed name, no stock selection and a builtCRC.
  FirmwareVariant savedVariant(const FirmwarePackage& stock) {
    auto variant = service.createVariant("  F 区固定 ", definition, std::nullopt);
    variant.selections = {{"frow.fixed", "on"}, {"mac.f7", "play-pause"}, {"mac.f9", "stock"}};
    return service.saveVariant(variant, definition, stock);
  }

  // The official update of simulation, from the catalog's latest release to
  // the keyboard back with it: what the keyboard then runs.
  DeviceFirmwareStatus updateOfficially() {
    const auto release = firmware.latestRelease(*keyboard.modelRow(), {});
    // Without a release, the failure is recorded and an empty status is returned, so the caller's
    // checks fail instead of throwing.
    if (!release) {
      ADD_FAILURE() << "the catalog offers no update";
      return {};
    }
    const auto package = firmware.download(*release, {});
    auto updates = hub->updates();
    firmware.flash(keyboard, package, [](const FlashProgress&) {}, {});
    // The same restart wait as flashUntilRestart, compared against the CRC embedded in the
    // downloaded image.
    while (!updates.next().value().empty() && hub->firmwareCRC() != package.image.embeddedCRC) {
    }
    return firmware.verifyAfterFlash(keyboard.id, package, 5s, 5ms, {});
  }
};

// Of the keyboards the lab can read (wired, with their update interface),
// only the customfw one runs the example's stock image; every other starts
// with a firmware the lab does not know, and so does the customfw keyboard
// after the official update, for which no definition exists.
TEST(CustomFirmwareOnSimulation, OnlyTheCustomfwKeyboardRunsTheStockImageUntilTheOfficialUpdate) {
  const auto documents = SimulatedFirmwareDefinitions().documents();
  // Exactly one definition document exists, and parsing it directly gives the known list without
  // the service.
  ASSERT_EQ(documents.size(), 1u);
  const std::vector<FirmwareDefinition> known{
      FirmwareDefinition::parse(documents[0].data, documents[0].name)};
  const InstalledFirmware stock{
      InstalledFirmware::Stock{std::string(SimulatedCustomFirmware::definitionID)}};
  const auto unknown = [](const SimulatedKeyboardHub& hub) {
    return InstalledFirmware{InstalledFirmware::Unknown{hub.firmwareCRC()}};
  };
  std::vector<std::string> read;
  for (const std::string keyword :
       {"", "dual", "slow", "slowflash", "empty", "unsupported", "denied", "wireless", "customfw",
        "qv30s", "nbl", "tarok98", "receiver"}) {
    SCOPED_TRACE(keyword);
    const auto hub = makeHub(parseSimulationScenario(keyword));
    const auto keyboards = hub->keyboards();
    // Scenarios with no keyboard or without the update interface are skipped, so read collects
    // only those the lab can use, a set the expected list pins down.
    if (keyboards.empty() || !keyboards[0].exposes(SimulatedKeyboardHub::otaUsagePage)) continue;
    read.push_back(keyword);
    // With no variants and no flash records, identify can only name the stock image or report the
    // CRC as unknown.
    EXPECT_EQ(InstalledFirmware::identify(hub->firmwareCRC(), known, {}, {}),
              keyword == "customfw" ? stock : unknown(*hub));
  }
  EXPECT_EQ(read,
            (std::vector<std::string>{"", "dual", "slow", "slowflash", "denied", "customfw"}));

  Lab lab;
  EXPECT_EQ(lab.updateOfficially().version, 0x0118u);
  // No definition covers the 0x0118 image, so after the update the firmware is unknown.
  EXPECT_EQ(lab.installed(), unknown(*lab.hub));
}

TEST(CustomFirmwareOnSimulation, InstallAVariantAndRestoreStock) {
  Lab lab;
  // The keyboard runs the example's stock firmware.
  EXPECT_EQ(lab.installed(), InstalledFirmware{InstalledFirmware::Stock{lab.definition.id}});
  // The stock package comes from the catalog release the definition names.
  const auto stock = lab.service.stockPackage(lab.definition, {});
  EXPECT_EQ(std::get<FirmwarePackage::Source::Catalog>(stock.source.value).release.name(),
            "QV_TAROK75_WIRELESS_0117");
  // Reads the running firmware before any change: the stock CRC at version 0x0117.
  const auto before = lab.firmware.deviceFirmware(lab.keyboard.id, stock, {});
  EXPECT_EQ(before.crc, SimulatedCustomFirmware::stockCRC);
  EXPECT_EQ(before.version, 0x0117u);

  const auto variant = lab.savedVariant(stock);
  EXPECT_EQ(variant.name, "F 区固定");
  // The "stock" choice for mac.f9 is not kept, so only the two changed options are stored.
  EXPECT_EQ(variant.selections,
            (FirmwareSelections{{"frow.fixed", "on"}, {"mac.f7", "play-pause"}}));
  ASSERT_TRUE(variant.builtCRC);
  // The built image differs from stock, and this CRC is what the install and the records must
  // carry.
  EXPECT_NE(*variant.builtCRC, SimulatedCustomFirmware::stockCRC);

  const auto install = lab.service.prepareInstall(variant, lab.definition, stock);
  EXPECT_EQ(install.crc(), *variant.builtCRC);
  // The variant image keeps the stock image's size; only bytes inside it change.
  EXPECT_EQ(install.package.image.firmware.size(), SimulatedCustomFirmware::stockImage().size());
  EXPECT_NE(lab.flashUntilRestart(install), FlashOutcome::unconfirmed);

  // Verify succeeds because the hub now runs the built CRC, and its record is what lets
  // installed() name the variant.
  const auto verified = lab.service.verify(install, lab.keyboard.id, 5s, 5ms, {});
  EXPECT_TRUE(verified.recorded());
  EXPECT_EQ(verified.status.crc, install.crc());
  EXPECT_EQ(verified.status.version, 0x0117u);
  EXPECT_EQ(lab.hub->firmwareCRC(), install.crc());
  EXPECT_EQ(lab.installed(),
            (InstalledFirmware{InstalledFirmware::Variant{variant.id, lab.definition.id}}));
  auto records = lab.service.flashRecords();
  // One record per verified flash, holding the keyboard, the definition, the CRC and the variant's
  // id, name and selections.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].keyboard, lab.keyboard.id);
  EXPECT_EQ(records[0].definitionID, "simulated-tarok75-0117");
  EXPECT_EQ(records[0].crc, install.crc());
  EXPECT_EQ(records[0].variantID, variant.id);
  EXPECT_EQ(records[0].variantName, "F 区固定");
  EXPECT_EQ(records[0].selections, variant.selections);

  // Restoring writes the stock package itself back.
  const auto restore = lab.service.prepareInstall(std::nullopt, lab.definition, stock);
  // With no variant, the install's CRC is the stock one.
  EXPECT_EQ(restore.crc(), SimulatedCustomFirmware::stockCRC);
  lab.flashUntilRestart(restore);
  const auto restored = lab.service.verify(restore, lab.keyboard.id, 5s, 5ms, {});
  EXPECT_TRUE(restored.recorded());
  EXPECT_EQ(restored.status.crc, SimulatedCustomFirmware::stockCRC);
  EXPECT_EQ(lab.installed(), InstalledFirmware{InstalledFirmware::Stock{lab.definition.id}});
  records = lab.service.flashRecords();
  // The restore's record comes first, so records are listed newest first. A stock record has no
  // variant id and no selections.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].crc, SimulatedCustomFirmware::stockCRC);
  EXPECT_FALSE(records[0].variantID);
  EXPECT_TRUE(records[0].selections.empty());
  // Restoring stock leaves the saved variant and its built CRC untouched.
  EXPECT_EQ(lab.service.variants().at(0).builtCRC, variant.builtCRC);
}

TEST(CustomFirmwareOnSimulation, KeyboardThatDoesNotComeBack) {
  // The restart outlasts the wait; the hub cancels it when it goes away.
  Lab lab(std::chrono::hours(1));
  const auto stock = lab.service.stockPackage(lab.definition, {});
  const auto install = lab.service.prepareInstall(lab.savedVariant(stock), lab.definition, stock);
  lab.flashUntilRestart(install);
  try {
    // The restart takes an hour against a 50 ms limit, so verify gives up with the reconnect
    // timeout.
    lab.service.verify(install, lab.keyboard.id, 50ms, 5ms, {});
    ADD_FAILURE() << "the keyboard never came back";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::timeout("设备未重新连接"));
  }
  // A failed verify writes no flash record.
  EXPECT_TRUE(lab.service.flashRecords().empty());
}

// An install that did not take: the keyboard answers with its old firmware.
TEST(CustomFirmwareOnSimulation, KeyboardStillOnStockFailsVerification) {
  Lab lab;
  const auto stock = lab.service.stockPackage(lab.definition, {});
  const auto variant = lab.savedVariant(stock);
  const auto install = lab.service.prepareInstall(variant, lab.definition, stock);
  try {
    // Nothing was flashed, so the keyboard still reports the stock CRC. The mismatch holds the
    // install's CRC first and the read one second.
    lab.service.verify(install, lab.keyboard.id, 5s, 5ms, {});
    ADD_FAILURE() << "the keyboard runs the stock image";
  } catch (const CustomFirmwareError& error) {
    EXPECT_EQ(error.value(), CustomFirmwareError::Case(CustomFirmwareError::VerificationMismatch{
                                 install.crc(), SimulatedCustomFirmware::stockCRC}));
  }
  EXPECT_TRUE(lab.service.flashRecords().empty());
  // Identification still finds stock because nothing was recorded.
  EXPECT_EQ(lab.installed(), InstalledFirmware{InstalledFirmware::Stock{lab.definition.id}});
}

// Cancelling halfway through the transfer leaves the keyboard on its stock
// firmware, ready for another attempt.
TEST(CustomFirmwareOnSimulation, CancelledFlashThenRetry) {
  Lab lab;
  const auto stock = lab.service.stockPackage(lab.definition, {});
  const auto install = lab.service.prepareInstall(lab.savedVariant(stock), lab.definition, stock);
  std::stop_source source;
  // Requests a stop once a transfer step reports at least half. flash sees it through the token it
  // was given and throws CancellationError.
  const auto cancelHalfway = [&](const FlashProgress& progress) {
    const auto* step = std::get_if<FlashProgress::Transferred>(&progress.value);
    if (step && step->percent >= 50) source.request_stop();
  };
  EXPECT_THROW(lab.service.flash(install, lab.keyboard, cancelHalfway, source.get_token()),
               CancellationError);
  // The keyboard keeps the stock CRC, is still listed and still reads as stock, so the interrupted
  // transfer left it ready for another attempt.
  EXPECT_EQ(lab.hub->firmwareCRC(), SimulatedCustomFirmware::stockCRC);
  ASSERT_EQ(lab.hub->keyboards().size(), 1u);
  EXPECT_EQ(lab.firmware.deviceFirmware(lab.keyboard.id, stock, {}).crc,
            SimulatedCustomFirmware::stockCRC);

  // The retry with the same install succeeds and writes the only record.
  lab.flashUntilRestart(install);
  EXPECT_EQ(lab.service.verify(install, lab.keyboard.id, 5s, 5ms, {}).status.crc, install.crc());
  EXPECT_EQ(lab.service.flashRecords().size(), 1u);
}

}  // namespace
}  // namespace orvane
