/*
 * Checks the FirmwarePresentation helpers, which turn a firmware feature State into step numbers,
 * header labels and badges, package rows and flash-card texts. Each test builds a State from
 * wirelessKeyboard() or unsupportedKeyboard(), sets only the fields a helper reads, and compares
 * the result with exact strings. The table-driven tests run every row under SCOPED_TRACE, so a
 * failing row names itself. withPackage builds the states for the step table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneFeatures/Firmware/FirmwarePresentation.hpp"
#include "OrvaneFeaturesTests/Firmware/FirmwareTestData.hpp"

namespace orvane::testing::firmwarepresentation {
namespace {

namespace P = FirmwarePresentation;
using State = FirmwareFeature::State;
using Phase = FirmwareFeature::Phase;
using Release = std::optional<FirmwareRelease>;

// The CRC embedded in every test image here; a device status reporting this same value counts as
// matching the package, and any other value counts as differing.
constexpr std::uint32_t kImageCRC = 0x11223344;

// A wireless-keyboard State with only its phase and package replaced; both arguments are moved in.
State withPackage(Phase phase, Loadable<FirmwarePackage> package) {
  State state(wirelessKeyboard());
  state.phase = std::move(phase);
  state.package = std::move(package);
  return state;
}

TEST(FirmwareSteps, ThePhaseAndThePackageGiveTheCurrentStep) {
  const auto loaded =
      Loadable<FirmwarePackage>::loaded(catalogPackage(1, image(wirelessKeyboard(), kImageCRC)));
  // Version 1 with the image's own CRC, so the two finished rows differ only in their boolean
  // match flag.
  const DeviceFirmwareStatus status{1, kImageCRC};
  struct Case {
    const char* name;
    State state;
    int step;
  };
  // The rule the rows pin down: an idle phase gives step 0 unless a package is loaded (then 2);
  // flashing and a failed phase stay at 2; verifying the image and waiting for the reboot give 3;
  // a finished phase gives 4 only when its match flag is true and otherwise stays at 3.
  const std::vector<Case> cases{
      {"idle, no package", withPackage(Phase::idle(), Loadable<FirmwarePackage>::idle()), 0},
      {"idle, loading", withPackage(Phase::idle(), Loadable<FirmwarePackage>::loading()), 0},
      {"idle, failed", withPackage(Phase::idle(), Loadable<FirmwarePackage>::failed("x")), 0},
      {"idle, package", withPackage(Phase::idle(), loaded), 2},
      {"flashing", withPackage(Phase::flashing(0, 0, 0), loaded), 2},
      {"failed", withPackage(Phase::failed("x"), loaded), 2},
      {"image checked", withPackage(Phase::verifyingImage(), loaded), 3},
      {"awaiting reboot", withPackage(Phase::waitingForReboot(FlashOutcome::confirmed), loaded), 3},
      {"finished, match",
       withPackage(Phase::finished(FlashOutcome::confirmed, status, true), loaded), 4},
      {"finished, no match",
       withPackage(Phase::finished(FlashOutcome::confirmed, status, false), loaded), 3},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(P::currentStep(item.state), item.step);
  }
}

TEST(FirmwareHeader, TheNewestReleaseAgainstTheKeyboard) {
  struct Case {
    Loadable<Release> latest;
    std::uint16_t releaseNumber;
    std::string label;
    std::optional<std::string> badge;
  };
  // Each row pairs a load state of the newest release with the keyboard's releaseNumber. When
  // nothing is loaded, the label is the load state's own text and there is no badge. A loaded
  // release newer than the keyboard gets the update badge, and an equal one gets the up-to-date
  // badge. The "not hex" release against 0 is also reported as up to date rather than as an
  // update.
  const std::vector<Case> cases{
      {Loadable<Release>::idle(), 0x0116, "—", std::nullopt},
      {Loadable<Release>::loading(), 0x0116, "读取中", std::nullopt},
      {Loadable<Release>::failed("网络不可用"), 0x0116, "网络不可用", std::nullopt},
      {Loadable<Release>::loaded(std::nullopt), 0x0116, "目录中没有该型号的固件", std::nullopt},
      {Loadable<Release>::loaded(release("0117")), 0x0116,
       "0.1.1.7 · QV_TAROK75_WIRELESS_1 有新版本", "有可用更新"},
      {Loadable<Release>::loaded(release("0117")), 0x0117, "0.1.1.7 · QV_TAROK75_WIRELESS_1",
       "已是最新"},
      {Loadable<Release>::loaded(release("not hex")), 0x0000, "0.1.1.7 · QV_TAROK75_WIRELESS_1",
       "已是最新"},
  };
  for (const auto& item : cases) {
    State state(wirelessKeyboard());
    state.keyboard.releaseNumber = item.releaseNumber;
    state.latest = item.latest;
    SCOPED_TRACE(item.label);
    EXPECT_EQ(P::latestLabel(state), item.label);
    const auto badge = P::releaseBadge(state);
    // Only the badge's first element, its text, is compared, and a missing badge must match
    // nullopt.
    EXPECT_EQ(badge ? std::optional(badge->first) : std::nullopt, item.badge);
    // canDownload follows the badge exactly: each row with a badge allows a download, each row
    // without one does not.
    EXPECT_EQ(P::canDownload(state), badge.has_value());
  }
  State state(wirelessKeyboard());
  EXPECT_EQ(P::currentVersion(state), "0.1.1.6");
  state.latest = Loadable<Release>::loaded(release());
  EXPECT_EQ(P::releaseCaption(state),
            "QV_TAROK75_WIRELESS_1 · 从官方 Windows 升级包中提取，在电脑上直接刷写");
  // A model the application flashes itself shows no family line; only the unsupported keyboard
  // below gets one.
  EXPECT_EQ(P::familyLine(state), std::nullopt);

  // unsupportedKeyboard differs only in product ID, interface ID and product name, which is enough
  // to switch the caption, the family line and the link title.
  State unsupported(unsupportedKeyboard());
  unsupported.latest = Loadable<Release>::loaded(release());
  EXPECT_EQ(P::releaseCaption(unsupported), "QV_TAROK75_WIRELESS_1 · 官方 Windows 升级程序");
  EXPECT_EQ(P::familyLine(unsupported), "升级方式：官方无线升级程序（FIRE_WARE2）");
  EXPECT_EQ(P::officialLinkTitle(unsupported),
            "下载官方升级程序 QV_TAROK75_WIRELESS_1.exe（Windows）");
  // An unsupported model can still be imported, just not from the toolbar.
  EXPECT_TRUE(P::canImport(unsupported));
  EXPECT_FALSE(P::canImportFromToolbar(unsupported));
}

TEST(FirmwareHeader, OnlyAnHttpsAddressIsOpened) {
  // Accepted: https, in any letter case, with a host and no spaces or control characters. Refused:
  // other schemes, a missing host, bare paths and the empty string.
  const std::vector<std::pair<std::string, bool>> cases{
      {"https://dl.example.com/QV_TAROK98_1.exe", true},
      {"HTTPS://dl.example.com/a.exe", true},
      {"http://dl.example.com/a.exe", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://dl.example.com/a b.exe", false},
      {"https://dl.example.com/a\n.exe", false},
      {"/usr/bin/xterm", false},
      {"", false},
  };
  for (const auto& [address, opens] : cases) {
    SCOPED_TRACE(address);
    // Only whether an address comes back is checked, not its returned form.
    EXPECT_EQ(P::openableAddress(address).has_value(), opens);
  }
}

TEST(FirmwarePackageRows, TextsOfThePackageAndTheKeyboard) {
  const UpdaterImage target = image(wirelessKeyboard(), kImageCRC, 123456);
  // The IDs come from wirelessKeyboard() through image(): vendor and product IDs are printed as
  // four hex digits, the usage page in hex and the report ID in decimal.
  EXPECT_EQ(P::targetText(target), "VID 0x046A  PID 0x01E2  · OTA UsagePage 0xFFEF · ReportID 5");
  // The size is printed in decimal and the CRC as eight hex digits, taken from the image's
  // embedded CRC.
  EXPECT_EQ(P::imageText(target), "123456 字节 · CRC32 0x11223344 ✓");
  // Only a catalog package shows the MD5 match; the local and custom packages built from the same
  // image do not.
  EXPECT_TRUE(P::showsMD5Match(catalogPackage(1, target)));
  EXPECT_FALSE(P::showsMD5Match(localPackage(2, target)));
  EXPECT_FALSE(P::showsMD5Match(customPackage(3, target)));

  State state(wirelessKeyboard());
  state.package = Loadable<FirmwarePackage>::loaded(catalogPackage(1, target));
  // Idle device firmware shows a dash, while loading and failure show their own text. A loaded
  // status is compared with the package image's embedded CRC.
  EXPECT_EQ(P::deviceCRCSummary(state), "—");
  state.deviceFirmware = Loadable<DeviceFirmwareStatus>::loading();
  EXPECT_EQ(P::deviceCRCSummary(state), "读取中");
  state.deviceFirmware = Loadable<DeviceFirmwareStatus>::failed("接口不可用");
  EXPECT_EQ(P::deviceCRCSummary(state), "接口不可用");
  state.deviceFirmware = Loadable<DeviceFirmwareStatus>::loaded({1, kImageCRC});
  EXPECT_EQ(P::deviceCRCSummary(state), "0x11223344 与升级包相同");
  state.deviceFirmware = Loadable<DeviceFirmwareStatus>::loaded({1, 0xAB});
  // The device CRC is zero-padded to eight hex digits, so 0xAB reads 0x000000AB.
  EXPECT_EQ(P::deviceCRCSummary(state), "0x000000AB 与升级包不同");
}

TEST(FirmwareFlashCard, PhaseTexts) {
  State state(wirelessKeyboard());
  // With no package, the idle text asks for one; the button title depends only on whether the
  // phase is flashing.
  EXPECT_EQ(P::idleText(state), "下载或选择升级包后即可升级。");
  EXPECT_EQ(P::flashButtonTitle(state), "开始升级");
  state.package =
      Loadable<FirmwarePackage>::loaded(catalogPackage(1, image(wirelessKeyboard(), kImageCRC)));
  EXPECT_EQ(P::idleText(state), "升级包已就绪，可以开始升级。");

  // An all-zero Flashing is the preparing stage: the headline and caption show no percentage, and
  // the flash subtitle is absent.
  const Phase::Flashing starting{0, 0, 0};
  EXPECT_EQ(P::flashingHeadline(starting), "准备中");
  EXPECT_EQ(P::flashingCaption(starting), "正在进入升级模式…");
  state.phase = Phase::flashing(0, 0, 0);
  EXPECT_EQ(P::flashSubtitle(state), std::nullopt);
  EXPECT_EQ(P::flashButtonTitle(state), "正在升级…");

  // The three values are reports sent, reports in total and percent, so 250 of 500 at 50 gives
  // "50%" and "250 / 500".
  const Phase::Flashing half{250, 500, 50};
  EXPECT_EQ(P::flashingHeadline(half), "50%");
  EXPECT_EQ(P::flashingCaption(half), "传输中 50%  ·  250 / 500 个报文");
  state.phase = Phase::flashing(250, 500, 50);
  EXPECT_EQ(P::flashSubtitle(state), "250 / 500 个报文");

  // FinishedLines holds a title, a symbol name, a success flag, a detail line and an optional
  // advice line. A matching CRC after the device rebooted gives success and the advice line.
  EXPECT_EQ(P::finishedLines({FlashOutcome::deviceRebooted, {0x117, 0x11223344}, true}),
            (P::FinishedLines{"升级完成，固件 CRC 与升级包一致", "checkmark.seal.fill", true,
                              "设备固件 CRC 0x11223344 · 设备传输后自动重启",
                              "按官方建议：关闭键盘电源后重新插拔 USB 线。"}));
  // A mismatch gives the warning symbol, false and no advice line; the detail line still names the
  // CRC and the outcome.
  EXPECT_EQ(P::finishedLines({FlashOutcome::unconfirmed, {0x117, 0xAB}, false}),
            (P::FinishedLines{"升级流程结束，但固件 CRC 与升级包不一致，请重试",
                              "exclamationmark.triangle.fill", false,
                              "设备固件 CRC 0x000000AB · 未收到设备确认", std::nullopt}));
  EXPECT_EQ(P::outcomeText(FlashOutcome::confirmed), "设备已确认");
}

}  // namespace
}  // namespace orvane::testing::firmwarepresentation
