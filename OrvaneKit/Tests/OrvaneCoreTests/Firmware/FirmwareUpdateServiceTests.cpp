/*
 * Tests the firmware update service end to end: picking the newest catalog release, building
 * packages from updater bytes with MD5, extract and CRC checks, flashing over an OTA channel,
 * reading the device firmware, and waiting for the keyboard to return after a reboot. A fixture
 * wires fake catalog, downloader, channel provider, target and discovery ports into one service,
 * together with a recording diagnostics port. Tests read that port's began and finished events to
 * check outcomes and parent span links. A manual clock makes each sleep instant and records it, so
 * wait loops are checked by counting sleeps and discovery calls. The last test runs a flash inside
 * a firmware activity over an exclusive channel provider, then verifies after a simulated reboot
 * outside that lease.
 */
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../Support/FakeOTATarget.hpp"
#include "../Support/RecordingDiagnostics.hpp"
#include "FirmwarePortFakes.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/FirmwareActivity.hpp"
#include "OrvaneCore/Firmware/MD5HexString.hpp"
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"
#include "UpdaterFile.hpp"

namespace orvane::firmware_update_service_tests {

using namespace std::chrono_literals;
using orvane::testing::Disconnect;
using orvane::testing::FakeCatalog;
using orvane::testing::FakeDownloader;
using orvane::testing::FakeOTAChannelProvider;
using orvane::testing::FakeOTATarget;
using orvane::testing::OTAAnswer;
using orvane::testing::RecordingDiagnostics;
using orvane::testing::ScriptedDiscovery;
using orvane::testing::updaterFile;
using orvane::testing::UpdaterTarget;
using Bytes = std::vector<std::uint8_t>;
namespace ota = orvane::testing::ota;

namespace {

// Both IDs share their first two fields and differ only in the third. The reconnection tests use
// kTarokElsewhere as another keyboard of the same model, to show that only the exact ID counts as
// coming back.
const KeyboardID kTarok{0x046A, 0x01E2, 0x01100000};
const KeyboardID kTarokElsewhere{0x046A, 0x01E2, 0x01200000};
// kOTAPage is the page the fake target is registered on and the page keyboards list for their
// update interface. kVendorPage is a second interface every test keyboard carries; it never serves
// as the update interface.
constexpr std::uint16_t kOTAPage = 0xFFEF;
constexpr std::uint16_t kVendorPage = 0xFF60;
// Passed to every service unchanged. Their individual roles belong to FirmwareFlasher, and none of
// these tests depend on the exact values because the manual clock never really waits.
const FirmwareFlasher::Timeouts kTimeouts{2s, 15s, 5s, 30s};

// MARK: Updater files

const Bytes kImage = ota::telinkImage(100);
// kUpdater wraps the 100-byte kImage in an updater file. Loading it must give kImage back as the
// firmware, and flash tests compare the target's first 100 bytes with it.
const Bytes kUpdater = updaterFile(kImage);

// Builds a catalog entry in which only the name, version code and optional MD5 vary. With the
// default empty md5 there is no catalog digest to compare against.
FirmwareRelease release(std::string name, std::string code, std::string md5 = "") {
  return FirmwareRelease(std::move(name), 51, std::move(code), "v", "https://example.invalid/x",
                         std::move(md5), false);
}

// Builds a package around an already parsed image without going through the service, so tests can
// change its product ID, report ID or usage page freely. Its MD5 covers the firmware bytes rather
// than an updater file, and each call gets a fresh random ID.
FirmwarePackage packageFor(UpdaterImage image) {
  return FirmwarePackage{UUID::random(), FirmwarePackage::Source::localFile("/tmp/u.exe"),
                         md5HexString(image.firmware), std::move(image)};
}

// MARK: Keyboards

HIDInterfaceSummary interfaceOn(std::uint64_t id, std::uint16_t page, bool asCollection = false) {
  // The page goes either into a top-level usage or into a collection. The compatibility cases show
  // that both forms count as an update interface.
  HIDInterfaceSummary interface;
  interface.id = id;
  if (asCollection) {
    interface.collections.push_back(HIDCollectionSummary{HIDUsage{page, 1}, {}, {}, {}});
  } else {
    interface.usages.push_back(HIDUsage{page, 1});
  }
  return interface;
}

// The vendor interface (id 1) is always present. The update interface (id 2) is present unless
// withUpdateInterface is false. The ids only need to differ from each other.
KeyboardSummary keyboard(KeyboardID id, bool withUpdateInterface = true) {
  KeyboardSummary summary;
  summary.id = id;
  summary.product = "QV TAROK 75";
  summary.interfaces.push_back(interfaceOn(1, kVendorPage));
  if (withUpdateInterface) summary.interfaces.push_back(interfaceOn(2, kOTAPage));
  return summary;
}

// MARK: Ports

// A clock that never waits: a sleep moves its reading on at once.
struct ManualClock {
  // Shared through the pointer below, so the test can still read and change now, sleeps and
  // onSleep after the clock's closures were handed to a service.
  struct State {
    std::chrono::nanoseconds now{0};
    std::vector<std::chrono::nanoseconds> sleeps;
    std::function<void()> onSleep;
  };
  // Copies of ManualClock share one State, which is why tests can inspect manual.state while the
  // service holds its own copy of the closures.
  std::shared_ptr<State> state = std::make_shared<State>();

  FirmwareUpdateService::Clock clock() const {
    auto s = state;
    return {[s] { return s->now; },
            [s](std::chrono::nanoseconds delay, const std::stop_token& stop) {
              // Cancellation is checked both before recording and after onSleep. A stop requested
              // from inside onSleep therefore throws with the delay already recorded but now not
              // advanced, so a cancelled sleep never moves the clock.
              checkCancellation(stop);
              s->sleeps.push_back(delay);
              if (s->onSleep) s->onSleep();
              checkCancellation(stop);
              s->now += delay;
            }};
  }
};

// What a call ended with.
struct Ending {
  // At most one of the two is set. If both are empty, the call returned normally. Exceptions of
  // any other type pass through endingOf and fail the test.
  std::optional<OrvaneError> error;
  bool cancelled = false;
};

Ending endingOf(const std::function<void()>& call) {
  Ending ending;
  try {
    call();
  } catch (const OrvaneError& error) {
    ending.error = error;
  } catch (const CancellationError&) {
    ending.cancelled = true;
  }
  return ending;
}

class FirmwareUpdateServiceTest : public ::testing::Test {
 public:
  std::shared_ptr<FakeCatalog> catalog = std::make_shared<FakeCatalog>();
  std::shared_ptr<FakeDownloader> downloader = std::make_shared<FakeDownloader>();
  std::shared_ptr<FakeOTAChannelProvider> channels = std::make_shared<FakeOTAChannelProvider>();
  // The fixture's update target answers on report ID 5 with 64-byte output reports. It is
  // registered under kTarok and kOTAPage, which is where keyboard(kTarok) and kUpdater point the
  // service.
  std::shared_ptr<FakeOTATarget> target =
      channels->add(kTarok, kOTAPage, std::make_shared<FakeOTATarget>(5, 64));
  std::shared_ptr<ScriptedDiscovery> discovery = std::make_shared<ScriptedDiscovery>();
  RecordingDiagnostics recorder;
  ManualClock manual;
  // Members initialise in declaration order, so every port the service takes already exists here,
  // and package below is loaded by the finished service.
  FirmwareUpdateService service{catalog,   downloader,      channels,      discovery,
                                kTimeouts, recorder.port(), manual.clock()};

  // Loaded once per fixture. Every test therefore starts with one parse already recorded, which is
  // the single parse span LocalPackages finds.
  FirmwarePackage package = service.loadLocalPackage(kUpdater, "/home/u/updater.exe");

  // Keeps the recorder's events of one phase that belong to one operation, preserving their order.
  std::vector<DiagnosticEvent> events(DiagnosticOperation operation, DiagnosticPhase phase) const {
    std::vector<DiagnosticEvent> result;
    for (const auto& event : recorder.events(phase)) {
      if (event.operation == operation) result.push_back(event);
    }
    return result;
  }
  // Returns the most recent finished event. Loops that run the service several times therefore
  // read the outcome of their latest run only; earlier runs' events stay in the recorder.
  std::optional<DiagnosticEvent> finished(DiagnosticOperation operation) const {
    auto all = events(operation, DiagnosticPhase::finished);
    if (all.empty()) return std::nullopt;
    return all.back();
  }
};

}  // namespace

// MARK: Newest release

TEST(FirmwareRelease, LatestOfAModel) {
  KeyboardModel abc = KeyboardModel::tarok75();
  abc.catalogName = "ABC";
  KeyboardModel dongle = abc;
  dongle.catalogName = "ABC_DONGLE";
  KeyboardModel unnamed = abc;
  unnamed.catalogName.reset();

  struct Case {
    const char* what;
    const KeyboardModel* model;
    std::vector<FirmwareRelease> releases;
    std::optional<std::string> expected;  // release name
  };
  // A release qualifies only when its name is the catalog name, an underscore, then a remainder
  // made of numeric characters, possibly empty. ABC_DONGLE_0130 does not qualify for ABC because
  // DONGLE_0130 is not numeric. Codes compare as hexadecimal: 00FF is 255 and 0100 is 256, so
  // ABC_2 wins. Ties keep the earlier release. The cases expect an unparseable first code to lose
  // to 0001 but hold against 0000, and a later unparseable code never to win.
  const std::vector<Case> cases = {
      {"no catalog name", &unnamed, {release("ABC_0105", "0105")}, std::nullopt},
      {"keyboard among its receiver's releases",
       &abc,
       {release("ABC_0105", "0105"), release("ABC_DONGLE_0130", "0130"),
        release("ABC_0120", "0120")},
       "ABC_0120"},
      {"receiver among its keyboard's releases",
       &dongle,
       {release("ABC_0105", "0105"), release("ABC_DONGLE_0130", "0130"),
        release("ABC_0120", "0120")},
       "ABC_DONGLE_0130"},
      {"codes compare as hexadecimal",
       &abc,
       {release("ABC_1", "00FF"), release("ABC_2", "0100"), release("ABC_3", "00FE")},
       "ABC_2"},
      {"equal codes keep the earlier",
       &abc,
       {release("ABC_1", "0105"), release("ABC_2", "0105")},
       "ABC_1"},
      {"an unparseable first is replaced by a later code above 0",
       &abc,
       {release("ABC_1", "zz"), release("ABC_2", "0001")},
       "ABC_2"},
      {"an unparseable first stays against a zero code",
       &abc,
       {release("ABC_1", "zz"), release("ABC_2", "0000")},
       "ABC_1"},
      {"a later unparseable never wins",
       &abc,
       {release("ABC_1", "0001"), release("ABC_2", "x")},
       "ABC_1"},
      {"an empty remainder qualifies", &abc, {release("ABC_", "0003")}, "ABC_"},
      {"a letter after the prefix does not", &abc, {release("ABC_01a7", "01a7")}, std::nullopt},
      {"other numeric characters do", &abc, {release("ABC_٣", "0002")}, "ABC_٣"},
      {"the prefix needs its underscore", &abc, {release("ABC0105", "0105")}, std::nullopt},
      {"no releases", &abc, {}, std::nullopt},
  };
  // SCOPED_TRACE labels any failure with the case text. The ASSERT on has_value stops before
  // expected is dereferenced when no release was expected.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto latest = FirmwareRelease::latest(*c.model, c.releases);
    ASSERT_EQ(latest.has_value(), c.expected.has_value());
    if (latest) {
      EXPECT_EQ(latest->name(), *c.expected);
    }
  }
}

TEST_F(FirmwareUpdateServiceTest, LatestReleaseAsksTheCatalog) {
  catalog->list = {release("QV_TAROK75_WIRELESS_0105", "0105"),
                   release("QV_TAROK75_WIRELESS_0117", "0117")};
  // Both names share one prefix and differ only in code, so the higher code 0117 is expected. The
  // catalog's list order does not decide the result.
  const auto latest = service.latestRelease(KeyboardModel::tarok75(), {});
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->versionCode(), "0117");

  // A catalog failure reaches the caller as the same OrvaneError rather than as an empty result.
  catalog->error = OrvaneError::network("offline");
  const Ending ending = endingOf([&] { service.latestRelease(KeyboardModel::tarok75(), {}); });
  EXPECT_EQ(ending.error, OrvaneError::network("offline"));
}

// MARK: Compatibility

TEST(FirmwarePackage, Incompatibilities) {
  struct Case {
    const char* what;
    std::uint16_t productID;
    KeyboardSummary keyboard;
    std::vector<FirmwareIncompatibility> expected;
  };
  // This keyboard has no top-level update usage. Its only update page sits inside a collection on
  // interface 3, yet it must still fit.
  KeyboardSummary viaCollection = keyboard(kTarok, false);
  viaCollection.interfaces.push_back(interfaceOn(3, kOTAPage, true));
  // targetMismatch's arguments are the package's vendor and product followed by the keyboard's, so
  // 0x01E6 is the image and 0x01E2 is kTarok. When both problems occur, the target mismatch comes
  // first.
  const std::vector<Case> cases = {
      {"fits", 0x01E2, keyboard(kTarok), {}},
      {"fits through a collection", 0x01E2, viaCollection, {}},
      {"another product",
       0x01E6,
       keyboard(kTarok),
       {FirmwareIncompatibility::targetMismatch(0x046A, 0x01E6, 0x046A, 0x01E2)}},
      {"no update interface",
       0x01E2,
       keyboard(kTarok, false),
       {FirmwareIncompatibility::missingOTAInterface(kOTAPage)}},
      {"both, target first",
       0x01E6,
       keyboard(kTarok, false),
       {FirmwareIncompatibility::targetMismatch(0x046A, 0x01E6, 0x046A, 0x01E2),
        FirmwareIncompatibility::missingOTAInterface(kOTAPage)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the same 100-byte image and changes only the product ID, so any
    // difference comes from that field or from the keyboard.
    auto image = ota::updaterImage(100);
    image.productID = c.productID;
    EXPECT_EQ(packageFor(image).incompatibilities(c.keyboard), c.expected);
  }
}

// MARK: Packages

TEST_F(FirmwareUpdateServiceTest, DownloadChecksThePackage) {
  // The catalog digest covers the whole updater file, not just the extracted firmware.
  const std::string md5 = md5HexString(kUpdater);
  const FirmwareRelease latest = release("QV_TAROK75_WIRELESS_0117", "0117", md5);
  downloader->files[latest.name()] = kUpdater;
  const FirmwarePackage downloaded = service.download(latest, {});
  EXPECT_EQ(downloaded.source, FirmwarePackage::Source::catalog(latest));
  EXPECT_EQ(downloaded.fileMD5, md5);
  EXPECT_EQ(downloaded.image.firmware, kImage);
  EXPECT_EQ(downloaded.image.usagePage, kOTAPage);
  EXPECT_EQ(downloaded.image.reportID, 5);
  // A downloaded package always gets its own ID, distinct from the fixture's local package built
  // from the same bytes.
  EXPECT_NE(downloaded.id, package.id);
  EXPECT_EQ(finished(DiagnosticOperation::firmwareDownload)->outcome, DiagnosticOutcome::success);

  // The service checks again whatever the downloader did.
  const FirmwareRelease other = release("QV_TAROK75_WIRELESS_0118", "0118", std::string(32, '0'));
  downloader->files[other.name()] = kUpdater;
  const Ending mismatch = endingOf([&] { service.download(other, {}); });
  // The message puts the file's computed MD5 first and the catalog value second.
  EXPECT_EQ(mismatch.error,
            OrvaneError::checksumMismatch("文件 MD5 " + md5 + " ≠ 目录值 " + std::string(32, '0')));
  EXPECT_EQ(finished(DiagnosticOperation::firmwareDownload)->failure,
            DiagnosticFailure::checksumMismatch);

  // A downloader error is passed through unchanged and classified as a network failure in the
  // download span.
  downloader->error = OrvaneError::network("HTTP 404");
  const Ending failed = endingOf([&] { service.download(latest, {}); });
  EXPECT_EQ(failed.error, OrvaneError::network("HTTP 404"));
  EXPECT_EQ(finished(DiagnosticOperation::firmwareDownload)->failure, DiagnosticFailure::network);

  // A stop requested before the call is enough to end download with CancellationError.
  std::stop_source stop;
  stop.request_stop();
  EXPECT_TRUE(endingOf([&] { service.download(latest, stop.get_token()); }).cancelled);
}

TEST_F(FirmwareUpdateServiceTest, MakePackageComparesTheMD5BeforeExtracting) {
  const std::string md5 = md5HexString(kUpdater);
  std::string lower = md5;
  // Lowering the expected digest shows the comparison ignores case. fileMD5 still holds the form
  // md5HexString returns, and the error message below shows the catalog value in upper case.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  const auto made = FirmwareUpdateService::makePackage(
      kUpdater, FirmwarePackage::Source::localFile("x"), lower, Diagnostics::disabled());
  EXPECT_EQ(made.fileMD5, md5);

  RecordingDiagnostics spans;
  const Ending ending = endingOf([&] {
    FirmwareUpdateService::makePackage(kUpdater, FirmwarePackage::Source::localFile("x"),
                                       "d41d8cd98f00b204e9800998ecf8427e", spans.port());
  });
  EXPECT_EQ(ending.error, OrvaneError::checksumMismatch(
                              "文件 MD5 " + md5 + " ≠ 目录值 D41D8CD98F00B204E9800998ECF8427E"));
  // Only the MD5 span began. A mismatch therefore stops the work before the extract and CRC steps
  // ever start.
  std::vector<DiagnosticOperation> begun;
  for (const auto& event : spans.events(DiagnosticPhase::began)) begun.push_back(event.operation);
  EXPECT_EQ(begun, std::vector<DiagnosticOperation>{DiagnosticOperation::firmwareMD5});
}

TEST_F(FirmwareUpdateServiceTest, LocalPackages) {
  EXPECT_EQ(package.source, FirmwarePackage::Source::localFile("/home/u/updater.exe"));
  EXPECT_EQ(package.fileMD5, md5HexString(kUpdater));
  EXPECT_EQ(package.image.firmware, kImage);
  EXPECT_EQ(package.image.vendorID, 0x046A);
  EXPECT_EQ(package.image.productID, 0x01E2);

  // The parse span holds the three checks, the first two counting the updater's bytes.
  const auto parse = events(DiagnosticOperation::firmwareParse, DiagnosticPhase::began);
  ASSERT_EQ(parse.size(), 1u);
  EXPECT_EQ(parse[0].metrics.bytes, kUpdater.size());
  for (auto operation : {DiagnosticOperation::firmwareMD5, DiagnosticOperation::firmwareExtract,
                         DiagnosticOperation::firmwareCRC}) {
    SCOPED_TRACE(toString(operation));
    const auto began = events(operation, DiagnosticPhase::began);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].context.parentSpanID, parse[0].context.spanID);
    // The MD5 and extract spans count the whole updater's bytes. The CRC span carries no byte
    // count.
    const std::optional<std::uint64_t> bytes = operation == DiagnosticOperation::firmwareCRC
                                                   ? std::nullopt
                                                   : std::optional<std::uint64_t>(kUpdater.size());
    EXPECT_EQ(began[0].metrics.bytes, bytes);
    EXPECT_EQ(finished(operation)->outcome, DiagnosticOutcome::success);
  }
  // Loading the same bytes again still yields a new package ID, so IDs do not follow file content.
  EXPECT_NE(service.loadLocalPackage(kUpdater, "/home/u/updater.exe").id, package.id);
}

TEST_F(FirmwareUpdateServiceTest, UnsoundUpdatersFailTheirCheck) {
  Bytes brokenImage = kImage;
  // Flipping one bit of byte 40 leaves the updater extractable, but the image's embedded CRC no
  // longer matches.
  brokenImage[40] ^= 0x01;
  struct Case {
    const char* what;
    Bytes file;
    DiagnosticOperation failing;
    bool checksum;  // else firmwareFormat
  };
  // The first two cases fail during extraction with a firmware-format error. The third extracts
  // fine and fails the CRC step with a checksum mismatch.
  const std::vector<Case> cases = {
      {"not an updater", Bytes(300, 0x41), DiagnosticOperation::firmwareExtract, false},
      {"an unparseable target", updaterFile(kImage, UpdaterTarget{.vendor = "XYZW"}),
       DiagnosticOperation::firmwareExtract, false},
      {"an image whose CRC does not match", updaterFile(brokenImage),
       DiagnosticOperation::firmwareCRC, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh recorder and service per case mean the outcomes below come from this load alone, not
    // from the fixture's own parse.
    RecordingDiagnostics spans;
    const FirmwareUpdateService traced(catalog, downloader, channels, discovery, kTimeouts,
                                       spans.port(), manual.clock());
    const Ending ending = endingOf([&] { traced.loadLocalPackage(c.file, "f"); });
    ASSERT_TRUE(ending.error.has_value());
    EXPECT_EQ(ending.error->is<OrvaneError::ChecksumMismatch>(), c.checksum)
        << ending.error->what();
    EXPECT_EQ(ending.error->is<OrvaneError::FirmwareFormat>(), !c.checksum) << ending.error->what();
    // The map keeps the last finished outcome for each operation.
    std::map<DiagnosticOperation, DiagnosticOutcome> outcomes;
    for (const auto& event : spans.events(DiagnosticPhase::finished))
      outcomes[event.operation] = *event.outcome;
    // The MD5 step succeeds even for garbage input. The failing step marks both itself and the
    // enclosing parse span as failed.
    EXPECT_EQ(outcomes[DiagnosticOperation::firmwareMD5], DiagnosticOutcome::success);
    EXPECT_EQ(outcomes[c.failing], DiagnosticOutcome::failed);
    EXPECT_EQ(outcomes[DiagnosticOperation::firmwareParse], DiagnosticOutcome::failed);
  }
}

// MARK: Flash

TEST_F(FirmwareUpdateServiceTest, FlashesAPackageEndToEnd) {
  std::vector<FlashProgress> progress;
  const FlashOutcome outcome = service.flash(
      keyboard(kTarok), package, [&](const FlashProgress& step) { progress.push_back(step); }, {});
  EXPECT_EQ(outcome, FlashOutcome::confirmed);
  EXPECT_TRUE(target->protocolErrors.empty());
  ASSERT_GE(target->image.size(), kImage.size());
  EXPECT_EQ(Bytes(target->image.begin(), target->image.begin() + 100), kImage);
  // With report ID 5 and 64-byte reports, report 1 starts the transfer and reports 2 to 4 carry
  // data, counted cumulatively as 48, 96, then 100 (48 + 48 + 4). Verifying follows the end
  // report. started(5) carries the total report count.
  EXPECT_EQ(progress, (std::vector<FlashProgress>{
                          FlashProgress::started(5), FlashProgress::transferred(2, 5, 48),
                          FlashProgress::transferred(3, 5, 96),
                          FlashProgress::transferred(4, 5, 100), FlashProgress::verifying()}));
  // Exactly one channel is opened, on the package's page with its report ID, and it is closed
  // once.
  EXPECT_EQ(channels->openings,
            (std::vector<FakeOTAChannelProvider::Opening>{{kTarok, kOTAPage, 5}}));
  EXPECT_EQ(target->closeCount, 1);
  EXPECT_EQ(finished(DiagnosticOperation::firmwareFlash)->outcome, DiagnosticOutcome::success);
  // The flasher's spans are children of the flash span.
  const auto flash = events(DiagnosticOperation::firmwareFlash, DiagnosticPhase::began);
  const auto transfer = events(DiagnosticOperation::otaTransfer, DiagnosticPhase::began);
  ASSERT_EQ(flash.size(), 1u);
  ASSERT_EQ(transfer.size(), 1u);
  // The OTA transfer span nests under the flash span, so one trace holds the whole flash.
  EXPECT_EQ(transfer[0].context.parentSpanID, flash[0].context.spanID);
}

TEST_F(FirmwareUpdateServiceTest, IncompatiblePackagesAreRefusedBeforeAnyChannel) {
  auto image = package.image;
  // Changing the product and dropping the update interface yields both incompatibilities, reported
  // in the same order incompatibilities() uses.
  image.productID = 0x01E6;
  const Ending ending = endingOf(
      [&] { service.flash(keyboard(kTarok, false), packageFor(image), [](const auto&) {}, {}); });
  EXPECT_EQ(ending.error,
            OrvaneError::incompatibleFirmware(
                {FirmwareIncompatibility::targetMismatch(0x046A, 0x01E6, 0x046A, 0x01E2),
                 FirmwareIncompatibility::missingOTAInterface(kOTAPage)}));
  // The refusal happens before any channel is opened, yet the flash span still finishes with its
  // failure.
  EXPECT_TRUE(channels->openings.empty());
  EXPECT_EQ(finished(DiagnosticOperation::firmwareFlash)->failure,
            DiagnosticFailure::incompatibleFirmware);
}

TEST_F(FirmwareUpdateServiceTest, ReportLengthIsCheckedOnTheOpenChannel) {
  struct Case {
    const char* what;
    std::uint8_t reportID;
    int outputLength;
    std::optional<OrvaneError> expected;  // none: the flash goes through
  };
  // The required length depends on the report ID: report 5 needs 64 bytes and report 7 needs 24.
  // One byte short is refused; an exact fit goes through.
  const std::vector<Case> cases = {
      {"report 5, 63 bytes", 5, 63,
       OrvaneError::incompatibleFirmware({FirmwareIncompatibility::reportTooShort(63, 64)})},
      {"report 7, 23 bytes", 7, 23,
       OrvaneError::incompatibleFirmware({FirmwareIncompatibility::reportTooShort(23, 24)})},
      {"report 7, 24 bytes", 7, 24, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case registers a fresh target under the same keyboard and page, and the test expects
    // that target to be the one the service opens.
    auto sized = channels->add(kTarok, kOTAPage,
                               std::make_shared<FakeOTATarget>(c.reportID, c.outputLength));
    auto image = ota::updaterImage(100, c.reportID);
    const FirmwarePackage fitting = packageFor(image);
    const Ending flash = endingOf([&] {
      // This expectation runs only when flash returns. On a refusal it throws first and the error
      // is checked below.
      EXPECT_EQ(service.flash(keyboard(kTarok), fitting, [](const auto&) {}, {}),
                FlashOutcome::confirmed);
    });
    EXPECT_EQ(flash.error, c.expected);
    // The length can only be checked once the channel is open, so a refusal still closes that
    // channel once and sends nothing.
    EXPECT_EQ(sized->closeCount, 1);
    if (c.expected) {
      EXPECT_TRUE(sized->sent.empty());
    }

    // deviceFirmware applies the same length check on its own channel, which brings the close
    // count to 2.
    sized->answerVersion(DeviceFirmwareStatus{7, 8});
    const Ending read = endingOf([&] { service.deviceFirmware(kTarok, fitting, {}); });
    EXPECT_EQ(read.error, c.expected);
    EXPECT_EQ(sized->closeCount, 2);
  }
}

TEST_F(FirmwareUpdateServiceTest, EachStepEndsWithItsOutcomeOrError) {
  // A 100-byte image with report ID 5: start (1), data reports 2-4, end (5).
  struct Case {
    const char* what;
    std::function<void(FirmwareUpdateServiceTest&)> script;
    std::variant<FlashOutcome, OrvaneError> expected;
    DiagnosticOutcome span;
    int closes;
  };
  // answers maps a report number to its scripted replies. An empty list leaves that report
  // unanswered; Disconnect drops the device. A failed open never yields a channel, so nothing is
  // closed. A drop after the end report counts as a reboot, and silence there is unconfirmed
  // rather than a timeout.
  const std::vector<Case> cases = {
      {"the channel does not open",
       [](auto& t) { t.channels->failOpen(OrvaneError::deviceBusy(DeviceBusyReason::inUse)); },
       OrvaneError::deviceBusy(DeviceBusyReason::inUse), DiagnosticOutcome::failed, 0},
      {"start unanswered", [](auto& t) { t.target->answers[1] = {}; },
       OrvaneError::timeout(FirmwareFlasher::kStartTimeoutText), DiagnosticOutcome::timeout, 1},
      {"report 3 unanswered", [](auto& t) { t.target->answers[3] = {}; },
       OrvaneError::timeout("第 3/5 个报文无应答"), DiagnosticOutcome::timeout, 1},
      {"report 4 refused", [](auto& t) { t.target->answers[4] = {ota::result(5, 3)}; },
       OrvaneError::otaFailed(3), DiagnosticOutcome::failed, 1},
      {"disconnect during the transfer", [](auto& t) { t.target->answers[2] = {Disconnect{}}; },
       OrvaneError::disconnected(), DiagnosticOutcome::disconnected, 1},
      {"send of report 4 fails", [](auto& t) { t.target->failSendOfReport = 4; },
       OrvaneError::ioFailed("send failed"), DiagnosticOutcome::failed, 1},
      {"result failure", [](auto& t) { t.target->answers[5] = {ota::result(5, 7)}; },
       OrvaneError::otaFailed(7), DiagnosticOutcome::failed, 1},
      {"reboot after the end command", [](auto& t) { t.target->answers[5] = {Disconnect{}}; },
       FlashOutcome::deviceRebooted, DiagnosticOutcome::deviceRebooted, 1},
      {"no result", [](auto& t) { t.target->answers[5] = {}; }, FlashOutcome::unconfirmed,
       DiagnosticOutcome::unconfirmed, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The open failure, the target and its scripts are all reset so that nothing from an earlier
    // case leaks into this one.
    channels->failOpen(std::nullopt);
    // Reassigning the fixture's target makes the scripts and closeCount below refer to the newly
    // registered target.
    target = channels->add(kTarok, kOTAPage, std::make_shared<FakeOTATarget>(5, 64));
    c.script(*this);
    std::optional<FlashOutcome> outcome;
    const Ending ending = endingOf(
        [&] { outcome = service.flash(keyboard(kTarok), package, [](const auto&) {}, {}); });
    if (auto* expected = std::get_if<FlashOutcome>(&c.expected)) {
      EXPECT_EQ(outcome, *expected);
    } else {
      EXPECT_EQ(ending.error, std::get<OrvaneError>(c.expected));
    }
    EXPECT_EQ(target->closeCount, c.closes);
    EXPECT_EQ(finished(DiagnosticOperation::firmwareFlash)->outcome, c.span);
    EXPECT_TRUE(target->protocolErrors.empty());
  }
}

TEST_F(FirmwareUpdateServiceTest, CancellingAFlashClosesTheChannel) {
  std::stop_source stop;
  // onSend fires as report 3 goes out, so sent holds reports 1 to 3. The stop then ends the flash
  // before report 4, and the channel is still closed once.
  target->onSend = [&](int report) {
    if (report == 3) stop.request_stop();
  };
  const Ending ending = endingOf([&] {
    service.flash(
        keyboard(kTarok), package, [](const auto&) {}, stop.get_token());
  });
  EXPECT_TRUE(ending.cancelled);
  EXPECT_EQ(target->sent.size(), 3u);
  EXPECT_EQ(target->closeCount, 1);
  EXPECT_EQ(finished(DiagnosticOperation::firmwareFlash)->outcome, DiagnosticOutcome::cancelled);
}

TEST_F(FirmwareUpdateServiceTest, DeviceFirmwareReadsTheInterfaceThatThePackageNames) {
  // Not the catalog's update interface of the model: the package's own.
  auto odd = channels->add(kTarok, 0xFF01, std::make_shared<FakeOTATarget>(7, 32));
  odd->answerVersion(DeviceFirmwareStatus{0x0120, 0xCAFE});
  auto image = ota::updaterImage(100, 7);
  image.usagePage = 0xFF01;
  // The channel is opened on the package's page 0xFF01 with its report ID 7, not on kOTAPage.
  EXPECT_EQ(service.deviceFirmware(kTarok, packageFor(image), {}),
            (DeviceFirmwareStatus{0x0120, 0xCAFE}));
  EXPECT_EQ(channels->openings,
            (std::vector<FakeOTAChannelProvider::Opening>{{kTarok, 0xFF01, 7}}));
  EXPECT_EQ(odd->closeCount, 1);
  EXPECT_EQ(finished(DiagnosticOperation::firmwareStatus)->outcome, DiagnosticOutcome::success);

  // Clearing the answer makes the read time out, and the channel is still closed, bringing
  // closeCount to 2.
  const Ending silent = endingOf([&] {
    odd->versionAnswer.reset();
    service.deviceFirmware(kTarok, packageFor(image), {});
  });
  EXPECT_EQ(silent.error, OrvaneError::timeout(FirmwareFlasher::kVersionTimeoutText));
  EXPECT_EQ(odd->closeCount, 2);
}

// MARK: Reconnection

TEST_F(FirmwareUpdateServiceTest, VerifyWaitsForTheKeyboardToComeBack) {
  target->answerVersion(DeviceFirmwareStatus{0x0117, 0x1234});
  // Discovery calls 0 and 1 find nothing; call 2 lists both keyboards. Each attempt sleeps 1 s and
  // then discovers, giving three sleeps, and the status is read on the first and only opening.
  discovery->script = [](int call) {
    if (call < 2) return std::vector<KeyboardSummary>{};
    return std::vector<KeyboardSummary>{keyboard(kTarokElsewhere), keyboard(kTarok)};
  };
  EXPECT_EQ(service.verifyAfterFlash(kTarok, package, 60s, 1s, {}),
            (DeviceFirmwareStatus{0x0117, 0x1234}));
  EXPECT_EQ(manual.state->sleeps, (std::vector<std::chrono::nanoseconds>{1s, 1s, 1s}));
  EXPECT_EQ(channels->openings,
            (std::vector<FakeOTAChannelProvider::Opening>{{kTarok, kOTAPage, 5}}));
  EXPECT_EQ(target->closeCount, 1);
  const auto verify = events(DiagnosticOperation::reconnectionVerify, DiagnosticPhase::began);
  const auto status = events(DiagnosticOperation::firmwareStatus, DiagnosticPhase::began);
  ASSERT_EQ(verify.size(), 1u);
  ASSERT_EQ(status.size(), 1u);
  // The status read is a child of the verify span.
  EXPECT_EQ(status[0].context.parentSpanID, verify[0].context.spanID);
  EXPECT_EQ(finished(DiagnosticOperation::reconnectionVerify)->outcome, DiagnosticOutcome::success);
}

TEST_F(FirmwareUpdateServiceTest, VerifyGivesUpWithTheRightError) {
  struct Case {
    const char* what;
    std::chrono::nanoseconds timeout;
    std::function<std::vector<KeyboardSummary>(int)> present;
    bool answers;
    OrvaneError expected;
    std::size_t sleeps;
    std::size_t openings;
  };
  const auto never = [](int) { return std::vector<KeyboardSummary>{}; };
  const auto withoutUpdateInterface = [](int) {
    return std::vector<KeyboardSummary>{keyboard(kTarok, false)};
  };
  const auto back = [](int) { return std::vector<KeyboardSummary>{keyboard(kTarok)}; };
  const auto onlyAnother = [](int) {
    return std::vector<KeyboardSummary>{keyboard(kTarokElsewhere)};
  };
  const OrvaneError reconnection = OrvaneError::timeout("设备未重新连接");
  // With a 1 s interval and nothing usable found, the attempts equal timeout / interval: 5 s gives
  // 5 and 3 s gives 3. A zero or negative timeout makes no attempt at all. When every read fails,
  // the last read's timeout is raised instead of the reconnection one, after one opening per
  // attempt.
  const std::vector<Case> cases = {
      {"a zero timeout", 0s, back, true, reconnection, 0, 0},
      {"a negative timeout", -5s, back, true, reconnection, 0, 0},
      {"never back", 5s, never, true, reconnection, 5, 0},
      {"back without the update interface", 5s, withoutUpdateInterface, true, reconnection, 5, 0},
      {"only another keyboard of the model", 3s, onlyAnother, true, reconnection, 3, 0},
      {"back, but its reads keep failing", 4s, back, false,
       OrvaneError::timeout(FirmwareFlasher::kVersionTimeoutText), 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The clock state, provider, discovery and target are shared across cases, so their counters
    // and answers are reset before each run.
    manual.state->sleeps.clear();
    channels->openings.clear();
    discovery->calls = 0;
    discovery->script = c.present;
    target->versionAnswer.reset();
    if (c.answers) target->answerVersion(DeviceFirmwareStatus{1, 2});
    const Ending ending =
        endingOf([&] { service.verifyAfterFlash(kTarok, package, c.timeout, 1s, {}); });
    EXPECT_EQ(ending.error, c.expected);
    EXPECT_EQ(manual.state->sleeps.size(), c.sleeps);
    EXPECT_EQ(static_cast<std::size_t>(discovery->calls), c.sleeps);
    EXPECT_EQ(channels->openings.size(), c.openings);
    // Whichever error is raised, the verify span records its failure as a timeout.
    EXPECT_EQ(finished(DiagnosticOperation::reconnectionVerify)->failure,
              DiagnosticFailure::timeout);
  }
}

TEST_F(FirmwareUpdateServiceTest, VerifyCountsOnlyTheMeasuredAttempts) {
  // Each attempt: 1 s of sleep and 1.5 s of discovery. The bound is tested
  // before each attempt, so the wait may pass the timeout by one attempt.
  discovery->script = [this](int) {
    // Advancing the clock inside discovery makes discovery time count toward the bound. Worked: 0
    // s, then sleep to 1 s, then discovery to 2.5 s; next 3.5 s, then 5 s, and the loop stops
    // because 5 s is not below 5 s.
    manual.state->now += 1500ms;
    return std::vector<KeyboardSummary>{};
  };
  const Ending ending = endingOf([&] { service.verifyAfterFlash(kTarok, package, 5s, 1s, {}); });
  EXPECT_EQ(ending.error, OrvaneError::timeout("设备未重新连接"));
  EXPECT_EQ(discovery->calls, 2);  // 0 s, 2.5 s; then 5 s is not below 5 s
  EXPECT_EQ(manual.state->now, 5s);
}

TEST_F(FirmwareUpdateServiceTest, CancellingTheWaitIsNotATimeout) {
  struct Case {
    const char* what;
    std::function<void(FirmwareUpdateServiceTest&, std::stop_source&)> arrange;
    int discoveries;
  };
  // Stopping during a sleep or before the first attempt means discovery is never called. Stopping
  // while the found keyboard's firmware is read comes after one discovery. In every case the
  // ending is a cancellation, never a timeout.
  const std::vector<Case> cases = {
      {"during the sleep",
       [](auto& t, auto& stop) { t.manual.state->onSleep = [&stop] { stop.request_stop(); }; }, 0},
      {"while the firmware is read",
       [](auto& t, auto& stop) {
         t.discovery->script = [](int) { return std::vector<KeyboardSummary>{keyboard(kTarok)}; };
         t.target->onReceive = [&stop] { stop.request_stop(); };
       },
       1},
      {"before the first attempt", [](auto&, auto& stop) { stop.request_stop(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::stop_source stop;
    // onSleep lives in the shared clock state, so it is cleared to stop an earlier case's stop
    // request from firing again.
    manual.state->onSleep = nullptr;
    discovery->calls = 0;
    c.arrange(*this, stop);
    const Ending ending =
        endingOf([&] { service.verifyAfterFlash(kTarok, package, 60s, 1s, stop.get_token()); });
    EXPECT_TRUE(ending.cancelled);
    EXPECT_EQ(discovery->calls, c.discoveries);
    EXPECT_EQ(finished(DiagnosticOperation::reconnectionVerify)->outcome,
              DiagnosticOutcome::cancelled);
  }
}

TEST_F(FirmwareUpdateServiceTest, OneAttemptUpdatesTheCallersVariables) {
  std::optional<DeviceFirmwareStatus> status;
  std::exception_ptr lastError;
  // Each call makes one attempt: it sleeps the given interval, discovers, and reads. A failed read
  // leaves status empty and stores the exception in lastError; a successful read fills status.
  discovery->script = [](int) { return std::vector<KeyboardSummary>{keyboard(kTarok)}; };

  service.waitForDeviceFirmware(kTarok, package, 250ms, status, lastError, {});
  EXPECT_FALSE(status.has_value());
  ASSERT_TRUE(lastError);
  EXPECT_EQ(endingOf([&] { std::rethrow_exception(lastError); }).error,
            OrvaneError::timeout(FirmwareFlasher::kVersionTimeoutText));

  target->answerVersion(DeviceFirmwareStatus{3, 4});
  service.waitForDeviceFirmware(kTarok, package, 250ms, status, lastError, {});
  EXPECT_EQ(status, (DeviceFirmwareStatus{3, 4}));
  // One 250 ms sleep is recorded per call.
  EXPECT_EQ(manual.state->sleeps, (std::vector<std::chrono::nanoseconds>{250ms, 250ms}));
}

// MARK: The whole update

namespace {

// Grants every lease (one process's leases nest) and logs them.
class LoggingLock final : public DeviceLockPort {
 public:
  // Each lease logs its release under the purpose it was acquired for. The lock keeps no state
  // besides the log, so nested acquisitions never block.
  struct Lease final : DeviceLease {
    LoggingLock* lock;
    std::string name;
    void release() noexcept override { lock->log.push_back("release " + name); }
  };
  // Cancellation is checked first, so a stopped token gets no lease and leaves no log entry.
  std::unique_ptr<DeviceLease> acquire(KeyboardID, DeviceLockPurpose purpose,
                                       std::stop_token stop) override {
    checkCancellation(stop);
    auto lease = std::make_unique<Lease>();
    lease->lock = this;
    lease->name = std::string(toString(purpose));
    log.push_back("acquire " + lease->name);
    return lease;
  }
  std::vector<std::string> log;
};

}  // namespace

TEST(FirmwareUpdate, FlashInsideTheActivityThenVerifyAfterTheReboot) {
  auto lock = std::make_shared<LoggingLock>();
  auto base = std::make_shared<FakeOTAChannelProvider>();
  auto target = base->add(kTarok, kOTAPage, std::make_shared<FakeOTATarget>(5, 64));
  // The exclusive provider shares the activity's lock, so the session leases it takes while
  // channels are open land in the same log as the firmware-update lease.
  auto exclusive = std::make_shared<ExclusiveChannelProvider>(
      base, std::make_shared<ExclusiveChannelProvider::Gate>(), lock, Diagnostics::disabled());
  auto discovery = std::make_shared<ScriptedDiscovery>();
  ManualClock manual;
  const FirmwareUpdateService service(std::make_shared<FakeCatalog>(),
                                      std::make_shared<FakeDownloader>(), exclusive, discovery,
                                      kTimeouts, Diagnostics::disabled(), manual.clock());
  auto activity = std::make_shared<FirmwareActivity>(lock);

  struct Case {
    const char* what;
    std::function<void(FakeOTATarget&, std::stop_source&)> script;
    std::variant<FlashOutcome, OrvaneError, CancellationError> expected;
  };
  // Two cases end with an outcome, then go on to the reconnection check. An unanswered report and
  // a cancellation at report 4 end the case early.
  const std::vector<Case> cases = {
      {"the keyboard reboots into the new firmware",
       [](auto& t, auto&) { t.answers[5] = {Disconnect{}}; }, FlashOutcome::deviceRebooted},
      {"the keyboard confirms", [](auto&, auto&) {}, FlashOutcome::confirmed},
      {"a report goes unanswered", [](auto& t, auto&) { t.answers[3] = {}; },
       OrvaneError::timeout("第 3/5 个报文无应答")},
      {"the update is cancelled",
       [](auto& t, auto& stop) {
         t.onSend = [&stop](int report) {
           if (report == 4) stop.request_stop();
         };
       },
       CancellationError{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lock->log.clear();
    // The target is shared across cases, so its transfer state, scripted answers and send hook are
    // cleared before each one.
    target->resetTransfer();
    target->answers.clear();
    target->onSend = nullptr;
    std::stop_source stop;
    c.script(*target, stop);

    const FirmwarePackage package = service.loadLocalPackage(kUpdater, "/home/u/updater.exe");
    ASSERT_TRUE(package.incompatibilities(keyboard(kTarok)).empty());
    std::vector<bool> busyDuringWrite;
    std::optional<FlashOutcome> outcome;
    const Ending ending = endingOf([&] {
      outcome = activity->withFirmwareUpdate(
          kTarok,
          [&] {
            return service.flash(
                keyboard(kTarok), package,
                [&](const FlashProgress&) { busyDuringWrite.push_back(activity->isBusy(kTarok)); },
                stop.get_token());
          },
          stop.get_token());
    });
    ASSERT_FALSE(busyDuringWrite.empty());
    EXPECT_EQ(busyDuringWrite, std::vector<bool>(busyDuringWrite.size(), true));
    EXPECT_FALSE(activity->isBusy(kTarok));
    EXPECT_FALSE(activity->isAnyBusy());
    // In every case, including errors and cancellation, the firmware-update lease encloses the
    // session lease, and the two are released in reverse order.
    EXPECT_EQ(lock->log, (std::vector<std::string>{"acquire firmwareUpdate", "acquire session",
                                                   "release session", "release firmwareUpdate"}));
    EXPECT_TRUE(target->closed);
    EXPECT_TRUE(target->protocolErrors.empty());
    // For an error or a cancellation, continue skips the image and reconnection checks, which only
    // apply once a flash has ended with an outcome.
    if (auto* expected = std::get_if<FlashOutcome>(&c.expected)) {
      ASSERT_EQ(outcome, *expected);
    } else if (auto* error = std::get_if<OrvaneError>(&c.expected)) {
      EXPECT_EQ(ending.error, *error);
      continue;
    } else {
      EXPECT_TRUE(ending.cancelled);
      continue;
    }
    EXPECT_EQ(Bytes(target->image.begin(), target->image.begin() + 100), kImage);

    // After the reboot, outside the lease: the keyboard is gone for two
    // polls, then back with the new firmware.
    lock->log.clear();
    manual.state->sleeps.clear();
    discovery->calls = 0;
    discovery->script = [](int call) {
      if (call < 2) return std::vector<KeyboardSummary>{};
      return std::vector<KeyboardSummary>{keyboard(kTarok)};
    };
    // The keyboard reports the package's embedded CRC, and verifyAfterFlash returns that status as
    // read. Calls 0 and 1 find nothing, so three 1 s sleeps pass before the read.
    target->answerVersion(DeviceFirmwareStatus{0x0117, package.image.embeddedCRC});
    EXPECT_EQ(service.verifyAfterFlash(kTarok, package, 60s, 1s, {}),
              (DeviceFirmwareStatus{0x0117, package.image.embeddedCRC}));
    EXPECT_EQ(manual.state->sleeps, (std::vector<std::chrono::nanoseconds>{1s, 1s, 1s}));
    // Verification runs outside the activity, so only the channel's session lease is taken and
    // released.
    EXPECT_EQ(lock->log, (std::vector<std::string>{"acquire session", "release session"}));
    EXPECT_TRUE(target->closed);
  }
}

}  // namespace orvane::firmware_update_service_tests
