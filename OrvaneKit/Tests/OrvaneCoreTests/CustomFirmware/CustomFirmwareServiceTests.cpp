/*
 * Tests CustomFirmwareService on top of a FirmwareUpdateService wired to in-memory fakes for the
 * catalog, downloader, OTA channel, discovery, definition source, variant store and flash log. A
 * JSON definition describes byte edits to a stock image. The service ranks definitions, finds or
 * imports the stock package, creates and saves variants (selections plus a cached build CRC),
 * builds patched images, prepares installs and flashes them. After a reboot, verify polls until
 * the keyboard reports the expected CRC, then writes a flash record and refreshes the variant's
 * stored CRC. The fixture's clock is simulated: each sleep is recorded and advances clockNow, so
 * polling timeouts take no real time, and onSleep lets a case act between polls.
 */
#include "OrvaneCore/CustomFirmware/CustomFirmwareService.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CustomFirmware/DefinitionTestSupport.hpp"
#include "Firmware/FirmwarePortFakes.hpp"
#include "Firmware/UpdaterFile.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/CustomFirmware/FirmwarePatcher.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Firmware/MD5HexString.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/InMemoryFlashLog.hpp"
#include "OrvaneTestSupport/InMemoryVariantStore.hpp"
#include "Support/FakeOTATarget.hpp"
#include "Support/RecordingDiagnostics.hpp"

namespace orvane::custom_firmware_service_tests {

using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

using Origin = FirmwareDefinitionDocument::Origin;

// The first two fields equal the definition's vendorID and productID, and the fake OTA channel is
// registered under this ID.
const KeyboardID kTarok{0x046A, 0x01E2, 0x01100000};
// The usage page that marks the update interface in keyboard(); the fake channel is registered on
// it as well.
constexpr std::uint16_t kOTAPage = 0xFFEF;
// The stock image's size, which the definition also declares; flashed bytes are compared over this
// length.
constexpr std::size_t kSize = 256;
// The 250 ms fraction lets tests show that createdAt and record dates are floored to whole
// seconds.
const std::chrono::system_clock::time_point kNow =
    std::chrono::system_clock::time_point{std::chrono::seconds{1'750'000'000}} + 250ms;

// MARK: Stock updater

// For 046A:01E2, report ID 5 on page FFEF.
const Bytes kStock = telinkImage(kSize);
// The file the catalog download delivers and importStock reads; loadLocalPackage extracts kStock
// back out of it.
const Bytes kUpdater = updaterFile(kStock);

// One byte as hex text, built by passing a one-element span to hexText.
std::string hexByte(std::uint8_t b) { return hexText(std::span(&b, 1)); }

// A definition of the stock image: fn (on: byte 0x40), glow (dim: byte
// 0x50, bright: byte 0x51).
Json definitionDocument(std::string id, std::uint16_t versionCode = 0x0117,
                        std::string productID = "01E2") {
  // One edit at offset at: original is the stock byte there, and replacement is that byte with
  // every bit inverted (0x12 would become 0xED), so the two always differ.
  auto flip = [](std::size_t at) {
    return Json{{"offset", at},
                {"original", hexByte(kStock[at])},
                {"replacement", hexByte(static_cast<std::uint8_t>(kStock[at] ^ 0xFF))}};
  };
  // crc32 is the stock image's last four bytes read little-endian. The JSON lists only non-stock
  // values: fn has one and glow two.
  return Json{{"schema", 1},
              {"id", std::move(id)},
              {"name", "Tarok"},
              {"firmware",
               {{"vendorID", "046A"},
                {"productID", productID},
                {"versionCode", versionCode},
                {"catalogName", "tarok75_0117"},
                {"size", kSize},
                {"crc32", readLE32(kStock, kSize - 4)}}},
              {"groups", {{{"id", "g"}, {"name", "G"}}}},
              {"options",
               {{{"id", "fn"},
                 {"group", "g"},
                 {"name", "Fn"},
                 {"values", {{{"id", "on"}, {"name", "On"}, {"edits", {flip(0x40)}}}}}},
                {{"id", "glow"},
                 {"group", "g"},
                 {"name", "Glow"},
                 {"values",
                  {{{"id", "dim"}, {"name", "Dim"}, {"edits", {flip(0x50)}}},
                   {{"id", "bright"}, {"name", "Bright"}, {"edits", {flip(0x51)}}}}}}}}};
}

// Wraps the serialized JSON with its origin and a file name, which rejections later report as
// their source.
FirmwareDefinitionDocument document(Origin origin, std::string name, const Json& json) {
  return {origin, std::move(name), documentBytes(json)};
}

// MARK: Ports

class InMemoryDefinitionSource final : public FirmwareDefinitionSource {
 public:
  // Returned by copy on each call, so a test can replace the list between loads.
  std::vector<FirmwareDefinitionDocument> list;
  std::vector<FirmwareDefinitionDocument> documents() override { return list; }
};

// Lists a vendor interface on page 0xFF60 and, unless asked otherwise, the update interface on
// kOTAPage; verification does not accept a keyboard listed without the latter.
KeyboardSummary keyboard(bool withUpdateInterface = true) {
  KeyboardSummary summary;
  summary.id = kTarok;
  summary.product = "QV TAROK 75";
  HIDInterfaceSummary vendor;
  vendor.id = 1;
  vendor.usages.push_back(HIDUsage{0xFF60, 1});
  summary.interfaces.push_back(vendor);
  if (withUpdateInterface) {
    HIDInterfaceSummary update;
    update.id = 2;
    update.usages.push_back(HIDUsage{kOTAPage, 1});
    summary.interfaces.push_back(update);
  }
  return summary;
}

// Only the name and file vary; the release's MD5 is computed from the file it is meant to deliver.
FirmwareRelease release(std::string name, const Bytes& file) {
  return FirmwareRelease(std::move(name), 51, "0117", "v", "https://example.invalid/x",
                         md5HexString(file), false);
}

class CustomFirmwareServiceTest : public ::testing::Test {
 public:
  std::shared_ptr<FakeCatalog> catalog = std::make_shared<FakeCatalog>();
  std::shared_ptr<FakeDownloader> downloader = std::make_shared<FakeDownloader>();
  std::shared_ptr<FakeOTAChannelProvider> channels = std::make_shared<FakeOTAChannelProvider>();
  // Registered for kTarok on kOTAPage, so both flash and verify reach this target.
  std::shared_ptr<FakeOTATarget> target =
      channels->add(kTarok, kOTAPage, std::make_shared<FakeOTATarget>(5, 64));
  std::shared_ptr<ScriptedDiscovery> discovery = std::make_shared<ScriptedDiscovery>();
  std::shared_ptr<InMemoryDefinitionSource> source = std::make_shared<InMemoryDefinitionSource>();
  std::shared_ptr<InMemoryVariantStore> store = std::make_shared<InMemoryVariantStore>();
  std::shared_ptr<InMemoryFlashLog> log = std::make_shared<InMemoryFlashLog>();
  RecordingDiagnostics recorder;
  // Simulated monotonic time, starting at 0 and advanced only by the sleep function below.
  std::chrono::nanoseconds clockNow{0};
  std::vector<std::chrono::nanoseconds> sleeps;
  std::function<void()> onSleep;
  std::stop_source stopSource;

  FirmwareUpdateService firmware{catalog,
                                 downloader,
                                 channels,
                                 discovery,
                                 FirmwareFlasher::Timeouts::standard(),
                                 recorder.port(),
                                 FirmwareUpdateService::Clock{[this] { return clockNow; },
                                                              [this](std::chrono::nanoseconds delay,
                                                                     const std::stop_token& stop) {
                                                                checkCancellation(stop);
                                                                sleeps.push_back(delay);
                                                                if (onSleep) onSleep();
                                                                // Checking again after onSleep lets a stop requested
                                                                // by the hook end this very sleep, leaving clockNow
                                                                // unadvanced.
                                                                checkCancellation(stop);
                                                                clockNow += delay;
                                                              }}};
  // Wall-clock time is fixed at kNow for dates on variants and records.
  CustomFirmwareService service{firmware, source, store, log, [] { return kNow; }};

  // Parsed from the same JSON the definition source serves, so loaded definitions can be compared
  // with it.
  FirmwareDefinition definition =
      FirmwareDefinition::parse(documentBytes(definitionDocument("tarok")), "t");
  // The path is only a label; the package comes from kUpdater's bytes.
  FirmwarePackage stock = firmware.loadLocalPackage(kUpdater, "/home/u/stock.exe");

  // Creating stores the variant; saving without a package then leaves builtCRC empty.
  FirmwareVariant savedVariant(FirmwareSelections selections) {
    FirmwareVariant variant = service.createVariant("Mine", definition, std::nullopt);
    variant.selections = std::move(selections);
    return service.saveVariant(variant, definition, std::nullopt);
  }

  // The keyboard is gone for `absentPolls` listings, then back reporting
  // `crc`.
  void keyboardReturns(int absentPolls, std::uint32_t crc) {
    // The version answer is set first, so whichever poll finds the keyboard can read it.
    target->answerVersion(DeviceFirmwareStatus{0x0117, crc});
    // call is discovery's running call count; with absentPolls 2, calls 0 and 1 list nothing and
    // call 2 lists the keyboard.
    discovery->script = [absentPolls](int call) {
      if (call < absentPolls) return std::vector<KeyboardSummary>{};
      return std::vector<KeyboardSummary>{keyboard()};
    };
  }
};

}  // namespace

// MARK: Definitions

TEST(DefinitionCatalog, LoadsByOriginAndName) {
  // a and b differ in versionCode (5 and 9); aUser reuses id a with version 7 and a new name.
  const Json a = definitionDocument("a", 5);
  const Json b = definitionDocument("b", 9);
  Json aUser = definitionDocument("a", 7);
  aUser["name"] = "User A";
  // Empty bytes cannot parse and are rejected under their file name.
  const auto empty = FirmwareDefinitionDocument{Origin::user, "broken.orvanefw", {}};

  // Bundled documents come first, then user ones, each sorted byte-wise by name: bundled B, a, b2,
  // then user broken, y, z. b2 repeats a bundled ID and is refused. y, a user document, replaces
  // bundled a in its slot. z then repeats a user ID and is refused. This gives b, then a from y,
  // with rejections in processing order b2, broken, z.
  const DefinitionCatalog catalog = DefinitionCatalog::load({
      document(Origin::user, "z.orvanefw", aUser),
      empty,
      document(Origin::bundled, "b2.orvanefw", a),  // a again, bundled: refused
      document(Origin::bundled, "B.orvanefw", b),
      document(Origin::user, "y.orvanefw", aUser),  // sorts before z: replaces, then z is refused
      document(Origin::bundled, "a.orvanefw", a),
  });
  ASSERT_EQ(catalog.definitions.size(), 2u);
  EXPECT_EQ(catalog.definitions[0].id, "b");  // "B" sorts before "a"
  EXPECT_EQ(catalog.definitions[1].id, "a");
  EXPECT_EQ(catalog.definitions[1].name, "User A");
  // origins runs parallel to definitions: b stays bundled and a is now user.
  EXPECT_EQ(catalog.origins, (std::vector<Origin>{Origin::bundled, Origin::user}));
  ASSERT_EQ(catalog.rejected.size(), 3u);
  EXPECT_EQ(catalog.rejected[0], CustomFirmwareError::invalidDefinition(
                                     "b2.orvanefw", {DefinitionIssue::duplicateID("a")}));
  EXPECT_EQ(catalog.rejected[1].as<CustomFirmwareError::InvalidDefinition>()->source,
            "broken.orvanefw");
  EXPECT_EQ(catalog.rejected[2], CustomFirmwareError::invalidDefinition(
                                     "z.orvanefw", {DefinitionIssue::duplicateID("a")}));

  // No documents give a catalog equal to a default one.
  EXPECT_EQ(DefinitionCatalog::load({}), DefinitionCatalog{});

  // w targets product 0001 and is filtered out; the rest sort by versionCode descending, 9, 7, 5,
  // giving y, z, x.
  const DefinitionCatalog three =
      DefinitionCatalog::load({document(Origin::bundled, "1", definitionDocument("x", 5)),
                               document(Origin::bundled, "2", definitionDocument("y", 9)),
                               document(Origin::bundled, "3", definitionDocument("z", 7)),
                               document(Origin::bundled, "4", definitionDocument("w", 9, "0001"))});
  // The model's IDs are set to the numbers the definitions spell as "046A" and "01E2".
  KeyboardModel model = KeyboardModel::tarok75();
  model.vendorID = 0x046A;
  model.productID = 0x01E2;
  std::vector<std::string> ids;
  for (const auto& d : three.definitionsFor(model)) ids.push_back(d.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"y", "z", "x"}));
}

TEST_F(CustomFirmwareServiceTest, LoadDefinitionsReadsTheSource) {
  source->list = {document(Origin::bundled, "t.orvanefw", definitionDocument("tarok"))};
  const DefinitionCatalog catalog = service.loadDefinitions();
  ASSERT_EQ(catalog.definitions.size(), 1u);
  EXPECT_EQ(catalog.definitions[0], definition);
}

// MARK: Stock packages

TEST_F(CustomFirmwareServiceTest, StockPackageFromTheCatalogIgnoringCase) {
  // Two releases match catalogName tarok75_0117 when case is ignored; only the first in catalog
  // order is downloaded.
  catalog->list = {release("OTHER", kUpdater), release("TAROK75_0117", kUpdater),
                   release("Tarok75_0117", kUpdater)};
  downloader->files["TAROK75_0117"] = kUpdater;
  const FirmwarePackage package = service.stockPackage(definition, {});
  EXPECT_EQ(downloader->downloaded, std::vector<std::string>{"TAROK75_0117"});
  EXPECT_EQ(package.image.firmware, kStock);

  // With no matching release, the error carries the definition's catalogName.
  catalog->list = {release("OTHER", kUpdater)};
  try {
    service.stockPackage(definition, {});
    ADD_FAILURE();
  } catch (const CustomFirmwareError& error) {
    EXPECT_EQ(error, CustomFirmwareError::stockNotInCatalog("tarok75_0117"));
  }
}

TEST_F(CustomFirmwareServiceTest, ImportedStockIsProven) {
  EXPECT_EQ(service.importStock(definition, kUpdater, "/x.exe").image.firmware, kStock);

  // Changing only the product fails with stockMismatch even though both CRCs equal crc, so the
  // product is checked on its own.
  FirmwareDefinition otherProduct = definition;
  otherProduct.firmware.productID = 0x0001;
  FirmwareDefinition wrongOriginals = definition;
  // The expected issues, fn at 0x40 and glow at 0x51, show that values[1] is fn's on and values[2]
  // is glow's bright, so parse puts one value ahead of those in the JSON. Both issues come back in
  // one error.
  wrongOriginals.options[0].values[1].edits[0].original = {0x00};
  wrongOriginals.options[1].values[2].edits[0].original = {0x00};
  const std::uint32_t crc = definition.firmware.crc;
  const std::vector<std::pair<FirmwareDefinition, CustomFirmwareError>> cases = {
      {otherProduct, CustomFirmwareError::stockMismatch(crc, crc)},
      {wrongOriginals, CustomFirmwareError::invalidDefinition(
                           "tarok", {DefinitionIssue::originalMismatch("fn", 0x40),
                                     DefinitionIssue::originalMismatch("glow", 0x51)})},
  };
  for (const auto& [def, expected] : cases) {
    try {
      service.importStock(def, kUpdater, "/x.exe");
      ADD_FAILURE() << expected.what();
    } catch (const CustomFirmwareError& error) {
      EXPECT_EQ(error, expected);
    }
  }
}

// MARK: Variants

TEST_F(CustomFirmwareServiceTest, CreatingVariants) {
  // The name is trimmed of surrounding whitespace, createdAt drops kNow's 250 ms, and the variant
  // is stored at creation.
  const FirmwareVariant created = service.createVariant("  Mine \n", definition, std::nullopt);
  EXPECT_EQ(created.name, "Mine");
  EXPECT_EQ(created.definitionID, "tarok");
  EXPECT_TRUE(created.selections.empty());
  EXPECT_EQ(created.createdAt, std::chrono::floor<std::chrono::seconds>(kNow));
  EXPECT_EQ(created.updatedAt, created.createdAt);
  EXPECT_EQ(store->stored().at(created.id), created);

  // Copying from a source variant keeps its selections and builtCRC but gives the copy a new id.
  FirmwareVariant source = created;
  source.selections = {{"fn", "on"}};
  source.builtCRC = 42;
  const FirmwareVariant copy = service.createVariant("Copy", definition, source);
  EXPECT_NE(copy.id, source.id);
  EXPECT_EQ(copy.selections, source.selections);
  EXPECT_EQ(copy.builtCRC, 42u);

  // The two failures below must leave the store untouched, so saveCount stays the same.
  const int saves = store->saveCount();
  EXPECT_THROW(service.createVariant(" \t\n", definition, std::nullopt), CustomFirmwareError);
  source.definitionID = "other";
  try {
    service.createVariant("X", definition, source);
    ADD_FAILURE();
  } catch (const CustomFirmwareError& error) {
    // The error names the source variant (Mine) and the definition (tarok), and nothing is stored.
    EXPECT_EQ(error, CustomFirmwareError::variantDefinitionMismatch("Mine", "tarok"));
  }
  EXPECT_EQ(store->saveCount(), saves);
}

TEST_F(CustomFirmwareServiceTest, SavingVariants) {
  FirmwareVariant variant = service.createVariant("Mine", definition, std::nullopt);
  // A stock choice (glow) is dropped on save, while the unknown option gone is kept when there is
  // no package to build against.
  variant.selections = {{"fn", "on"}, {"glow", "stock"}, {"gone", "x"}};
  variant.builtCRC = 1;  // never taken from the caller

  // Without a package: no stored CRC for other selections.
  FirmwareVariant saved = service.saveVariant(variant, definition, std::nullopt);
  EXPECT_EQ(saved.selections, (FirmwareSelections{{"fn", "on"}, {"gone", "x"}}));
  EXPECT_FALSE(saved.builtCRC);
  EXPECT_EQ(saved.id, variant.id);
  EXPECT_EQ(saved.createdAt, variant.createdAt);

  // With a package: the build's CRC; unknown choices fail the build.
  variant.selections = {{"fn", "on"}};
  saved = service.saveVariant(variant, definition, stock);
  // Computed independently with FirmwarePatcher, so the CRC the service stores is checked against
  // a real build.
  const auto expectedCRC = FirmwarePatcher::build({{"fn", "on"}}, definition, stock.image).crc();
  EXPECT_EQ(saved.builtCRC, expectedCRC);
  variant.selections = {{"gone", "x"}};
  // With a package the build runs, and the unknown option gone makes it fail.
  EXPECT_THROW(service.saveVariant(variant, definition, stock), CustomFirmwareError);

  // Without a package again: kept while the selections are unchanged,
  // cleared when they changed or the store does not hold the variant.
  variant.selections = {{"fn", "on"}, {"glow", "stock"}};
  // {fn on, glow stock} reduces to the stored {fn on}, so the built CRC survives a save without a
  // package.
  EXPECT_EQ(service.saveVariant(variant, definition, std::nullopt).builtCRC, expectedCRC);
  variant.selections = {{"glow", "dim"}};
  EXPECT_FALSE(service.saveVariant(variant, definition, std::nullopt).builtCRC);
  FirmwareVariant unknown = variant;
  // An id the store does not hold has no earlier CRC to keep.
  unknown.id = UUID::random();
  EXPECT_FALSE(service.saveVariant(unknown, definition, std::nullopt).builtCRC);

  FirmwareVariant foreign = variant;
  foreign.definitionID = "other";
  EXPECT_THROW(service.saveVariant(foreign, definition, std::nullopt), CustomFirmwareError);
  FirmwareVariant blank = variant;
  blank.name = "  ";
  try {
    service.saveVariant(blank, definition, std::nullopt);
    ADD_FAILURE();
  } catch (const CustomFirmwareError& error) {
    // A blank name is reported as invalid field name.
    EXPECT_EQ(error, CustomFirmwareError::invalidVariant("name"));
  }
}

// Sorted by createdAt, then id. low and high share t, so o comes before h, and l comes last by
// time even though its id falls between them.
TEST_F(CustomFirmwareServiceTest, VariantsAreListedByCreationThenID) {
  const auto t = std::chrono::system_clock::time_point{std::chrono::seconds{1000}};
  const UUID low = *UUID::parse("00000000-0000-4000-8000-000000000001");
  const UUID high = *UUID::parse("F0000000-0000-4000-8000-000000000001");
  const UUID late = *UUID::parse("10000000-0000-4000-8000-000000000001");
  store->put(FirmwareVariant(high, "h", "tarok", {}, t));
  store->put(FirmwareVariant(late, "l", "tarok", {}, t + 1s));
  store->put(FirmwareVariant(low, "o", "tarok", {}, t));
  std::vector<std::string> names;
  for (const auto& v : service.variants()) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"o", "h", "l"}));
  service.deleteVariant(low);
  EXPECT_EQ(service.variants().size(), 2u);
}

// Building emits a began event for customFirmwareBuild whose byte metric is the image size, 256.
TEST_F(CustomFirmwareServiceTest, BuildImageIsTraced) {
  service.buildImage({{"fn", "on"}}, definition, stock);
  bool found = false;
  for (const auto& event : recorder.events(DiagnosticPhase::began)) {
    if (event.operation != DiagnosticOperation::customFirmwareBuild) continue;
    found = true;
    EXPECT_EQ(event.metrics.bytes, kSize);
  }
  EXPECT_TRUE(found);
}

// MARK: Install and verification

TEST_F(CustomFirmwareServiceTest, PreparingInstalls) {
  // Without a variant, the install restores the stock package unchanged.
  const CustomFirmwareInstall restore = service.prepareInstall(std::nullopt, definition, stock);
  EXPECT_EQ(restore.package.id, stock.id);
  EXPECT_FALSE(restore.variant);
  EXPECT_EQ(restore, CustomFirmwareInstall::stock(definition, stock));

  const FirmwareVariant variant = savedVariant({{"fn", "on"}});
  const CustomFirmwareInstall first = service.prepareInstall(variant, definition, stock);
  const CustomFirmwareInstall second = service.prepareInstall(variant, definition, stock);
  // Two prepares from equal inputs give unequal installs, yet their images and MD5s match.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.package.image, second.package.image);
  // The MD5 is of the firmware bytes themselves, not of an updater file.
  EXPECT_EQ(first.package.fileMD5, md5HexString(first.package.image.firmware));
  EXPECT_EQ(first.package.fileMD5, second.package.fileMD5);
  EXPECT_EQ(first.package.source, FirmwarePackage::Source::customBuild(variant.id, "Mine"));
  // Selecting fn on changes byte 0x40, so the CRC differs from the stock one.
  EXPECT_NE(first.crc(), stock.image.embeddedCRC);
  EXPECT_EQ(first.variant, variant);

  // Only stock choices: the stock image, as a custom build.
  const CustomFirmwareInstall plain =
      service.prepareInstall(savedVariant({{"fn", "stock"}}), definition, stock);
  EXPECT_EQ(plain.package.image, stock.image);
  EXPECT_TRUE(
      std::holds_alternative<FirmwarePackage::Source::CustomBuild>(plain.package.source.value));

  // Another definition's variant is refused before the package is looked at.
  FirmwareVariant foreign = variant;
  foreign.definitionID = "other";
  FirmwarePackage junk = stock;
  // junk's wrong vendorID would give a different error if the package were checked first.
  junk.image.vendorID = 1;
  try {
    service.prepareInstall(foreign, definition, junk);
    ADD_FAILURE();
  } catch (const CustomFirmwareError& error) {
    EXPECT_EQ(error, CustomFirmwareError::variantDefinitionMismatch("Mine", "tarok"));
  }
}

TEST_F(CustomFirmwareServiceTest, InstallsAVariantEndToEnd) {
  const FirmwareVariant variant = savedVariant({{"fn", "on"}, {"glow", "bright"}});
  ASSERT_FALSE(variant.builtCRC);
  const CustomFirmwareInstall install = service.prepareInstall(variant, definition, stock);

  std::vector<FlashProgress> progress;
  // The flash uses a progress callback and a stop token that is never stopped.
  const FlashOutcome outcome = service.flash(
      install, keyboard(), [&](const FlashProgress& p) { progress.push_back(p); }, {});
  EXPECT_EQ(outcome, FlashOutcome::confirmed);
  EXPECT_TRUE(target->protocolErrors.empty());
  // Only the first kSize bytes of the target's image are compared.
  EXPECT_EQ(Bytes(target->image.begin(), target->image.begin() + kSize),
            install.package.image.firmware);
  EXPECT_FALSE(progress.empty());

  // The keyboard reboots, is gone for two polls and comes back.
  keyboardReturns(2, install.crc());
  const CustomFirmwareVerification verification = service.verify(install, kTarok, 60s, 1s, {});
  EXPECT_TRUE(verification.recorded());
  EXPECT_EQ(verification.status, (DeviceFirmwareStatus{0x0117, install.crc()}));
  // The keyboard's two absent listings and its return cost three one-second sleeps on the
  // simulated clock.
  EXPECT_EQ(sleeps, (std::vector<std::chrono::nanoseconds>{1s, 1s, 1s}));

  ASSERT_EQ(log->records().size(), 1u);
  const FirmwareFlashRecord record = log->records().at(0);
  // The record date is kNow floored to whole seconds.
  EXPECT_EQ(record.date, std::chrono::floor<std::chrono::seconds>(kNow));
  EXPECT_EQ(record.keyboard, kTarok);
  EXPECT_EQ(record.definitionID, "tarok");
  EXPECT_EQ(record.crc, install.crc());
  EXPECT_EQ(record.variantID, variant.id);
  EXPECT_EQ(record.variantName, "Mine");
  EXPECT_EQ(record.selections, variant.selections);
  // After verification, the confirmed CRC is written back into the stored variant.
  EXPECT_EQ(store->stored().at(variant.id).builtCRC, install.crc());

  // Verified again with the CRC already stored: the variant is not rewritten.
  FirmwareVariant built = store->stored().at(variant.id);
  const CustomFirmwareInstall again = service.prepareInstall(built, definition, stock);
  const int saves = store->saveCount();
  keyboardReturns(0, again.crc());
  service.verify(again, kTarok, 60s, 1s, {});
  // The stored CRC already matches, so nothing is saved, but a second record is still logged.
  EXPECT_EQ(store->saveCount(), saves);
  EXPECT_EQ(log->records().size(), 2u);
}

TEST_F(CustomFirmwareServiceTest, RestoringTheStockImage) {
  const CustomFirmwareInstall restore = service.prepareInstall(std::nullopt, definition, stock);
  EXPECT_EQ(service.flash(restore, keyboard(), {}, {}), FlashOutcome::confirmed);
  keyboardReturns(0, stock.image.embeddedCRC);
  // A restore verifies against the stock image's embedded CRC.
  EXPECT_TRUE(service.verify(restore, kTarok, 60s, 1s, {}).recorded());
  ASSERT_EQ(log->records().size(), 1u);
  // A restore's record carries no variant id, no variant name and no selections, and the store is
  // never written.
  EXPECT_FALSE(log->records().at(0).variantID);
  EXPECT_FALSE(log->records().at(0).variantName);
  EXPECT_TRUE(log->records().at(0).selections.empty());
  EXPECT_EQ(store->saveCount(), 0);
}

TEST_F(CustomFirmwareServiceTest, VerificationFailures) {
  const FirmwareVariant variant = savedVariant({{"fn", "on"}});
  const CustomFirmwareInstall install = service.prepareInstall(variant, definition, stock);
  // script changes the fixture before verify is called, and check inspects whatever verify threw.
  struct Case {
    std::string name;
    std::function<void()> script;
    std::chrono::nanoseconds timeout;
    std::function<void(const std::exception_ptr&)> check;
  };
  // Rethrows the captured exception and compares it as OrvaneError; any other type escapes the
  // catch and fails the test.
  auto orvaneError = [](OrvaneError expected) {
    return [expected](const std::exception_ptr& thrown) {
      try {
        std::rethrow_exception(thrown);
      } catch (const OrvaneError& error) {
        EXPECT_EQ(error, expected);
      }
    };
  };
  // The first three cases time out waiting for reconnection, and the fourth times out reading the
  // version. The fifth gets a CRC one bit off, the sixth is stopped during the third sleep, and a
  // 0 s timeout gives up without sleeping.
  const std::vector<Case> cases = {
      {"the keyboard never returns", [] {}, 5s,
       orvaneError(OrvaneError::timeout("设备未重新连接"))},
      {"no time at all", [] {}, 0s, orvaneError(OrvaneError::timeout("设备未重新连接"))},
      {"back without the update interface",
       [&] {
         // Only the vendor interface is listed, so the keyboard never counts as back.
         discovery->script = [](int) { return std::vector<KeyboardSummary>{keyboard(false)}; };
       },
       5s, orvaneError(OrvaneError::timeout("设备未重新连接"))},
      {"reads keep failing",
       [&] {
         keyboardReturns(0, 0);
         // With no version answer, every read fails until the 3 s timeout.
         target->versionAnswer.reset();
       },
       3s, orvaneError(OrvaneError::timeout(FirmwareFlasher::kVersionTimeoutText))},
      {"another CRC comes back", [&] { keyboardReturns(1, install.crc() ^ 1); }, 60s,
       [&](const std::exception_ptr& thrown) {
         try {
           std::rethrow_exception(thrown);
         } catch (const CustomFirmwareError& error) {
           EXPECT_EQ(error,
                     CustomFirmwareError::verificationMismatch(install.crc(), install.crc() ^ 1));
         }
       }},
      {"cancelled while waiting",
       [&] {
         onSleep = [&] {
           // The fixture's sleep checks the token after onSleep, so this third sleep itself
           // throws.
           if (sleeps.size() == 3) stopSource.request_stop();
         };
       },
       60s,
       [](const std::exception_ptr& thrown) {
         EXPECT_THROW(std::rethrow_exception(thrown), CancellationError);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same state: nothing listed, call count 0, a version answer
    // carrying the expected CRC, no sleeps and no hook.
    discovery->script = [](int) { return std::vector<KeyboardSummary>{}; };
    discovery->calls = 0;
    target->answerVersion(DeviceFirmwareStatus{1, install.crc()});
    sleeps.clear();
    onSleep = nullptr;
    // A stopped stop_source cannot be reset, so each case gets a new one.
    stopSource = std::stop_source();
    c.script();
    std::exception_ptr thrown;
    try {
      service.verify(install, kTarok, c.timeout, 1s, stopSource.get_token());
    } catch (...) {
      thrown = std::current_exception();
    }
    ASSERT_TRUE(thrown);
    c.check(thrown);
    // A failed verification writes no record and leaves builtCRC empty.
    EXPECT_TRUE(log->records().empty());
    EXPECT_FALSE(store->stored().at(variant.id).builtCRC);
    if (c.timeout == 0s) {
      EXPECT_TRUE(sleeps.empty());
    }
  }
}

TEST_F(CustomFirmwareServiceTest, CancellingTheFlash) {
  const CustomFirmwareInstall install =
      service.prepareInstall(savedVariant({{"fn", "on"}}), definition, stock);
  std::stop_source stop;
  // The stop is requested from inside the target's send hook when its argument is 3, so it lands
  // partway through the flash.
  target->onSend = [&](int report) {
    if (report == 3) stop.request_stop();
  };
  EXPECT_THROW(service.flash(install, keyboard(), {}, stop.get_token()), CancellationError);
  // Cancellation still closes the channel and writes no record.
  EXPECT_TRUE(target->closed);
  EXPECT_TRUE(log->records().empty());
}

TEST_F(CustomFirmwareServiceTest, ARecordThatCannotBeWrittenIsNotAFailedInstall) {
  const FirmwareVariant variant = savedVariant({{"fn", "on"}});
  const CustomFirmwareInstall install = service.prepareInstall(variant, definition, stock);
  keyboardReturns(0, install.crc());

  // When the log cannot be written, verify still returns the status and reports the error in
  // recordingError instead of throwing.
  log->fail(OrvaneError::storage("No space left on device"));
  CustomFirmwareVerification verification = service.verify(install, kTarok, 60s, 1s, {});
  EXPECT_EQ(verification.status.crc, install.crc());
  EXPECT_EQ(verification.recordingError, OrvaneError::storage("No space left on device"));
  // The variant's CRC is not refreshed when its record could not be written.
  EXPECT_FALSE(store->stored().at(variant.id).builtCRC);

  log->fail(std::nullopt);
  // Now the record is written, but saving the variant fails, and that error is the one reported.
  store->fail(OrvaneError::storage("Permission denied"));
  verification = service.verify(install, kTarok, 60s, 1s, {});
  EXPECT_EQ(verification.recordingError, OrvaneError::storage("Permission denied"));
  EXPECT_EQ(log->records().size(), 1u);
}

TEST_F(CustomFirmwareServiceTest, AVariantChangedSinceItsInstallKeepsItsStoredState) {
  FirmwareVariant variant = savedVariant({{"fn", "on"}});
  const CustomFirmwareInstall install = service.prepareInstall(variant, definition, stock);
  // Renamed meanwhile: still refreshed, under its new name.
  variant.name = "Renamed";
  service.saveVariant(variant, definition, std::nullopt);
  keyboardReturns(0, install.crc());
  service.verify(install, kTarok, 60s, 1s, {});
  EXPECT_EQ(store->stored().at(variant.id).name, "Renamed");
  EXPECT_EQ(store->stored().at(variant.id).builtCRC, install.crc());
  EXPECT_EQ(log->records().at(0).variantName, "Mine");

  // Other selections meanwhile: left alone.
  FirmwareVariant other = savedVariant({{"fn", "on"}});
  const CustomFirmwareInstall second = service.prepareInstall(other, definition, stock);
  // The selections changed after prepare, so verify records the flash but neither sets builtCRC
  // nor overwrites the new selections.
  other.selections = {{"glow", "dim"}};
  service.saveVariant(other, definition, std::nullopt);
  keyboardReturns(0, second.crc());
  EXPECT_TRUE(service.verify(second, kTarok, 60s, 1s, {}).recorded());
  EXPECT_FALSE(store->stored().at(other.id).builtCRC);
  EXPECT_EQ(store->stored().at(other.id).selections, other.selections);
}

}  // namespace orvane::custom_firmware_service_tests
