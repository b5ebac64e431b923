#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvaneCore/Firmware/FlashOutcome.hpp"
#include "OrvaneFeatures/DesignSystem/BadgeTone.hpp"
#include "OrvaneFeatures/Firmware/FirmwareFeature.hpp"

namespace orvane {

// What the firmware update screen shows of FirmwareFeature::State, as texts
// and choices that the widgets only draw. Pure functions of the state.
namespace FirmwarePresentation {

// MARK: Version header

// The release held by `latest`, when one is loaded.
const FirmwareRelease* shownRelease(const FirmwareFeature::State& state);
// The shown release's version is above the keyboard's release number.
bool isNewer(const FirmwareFeature::State& state);
// The keyboard's version, "0.1.1.6".
std::string currentVersion(const FirmwareFeature::State& state);
// What assistive technology reads for the newest release.
std::string latestLabel(const FirmwareFeature::State& state);
// The line under the newest release, only while one is shown.
std::optional<std::string> releaseCaption(const FirmwareFeature::State& state);
// "有可用更新" or "已是最新", only while a release is shown.
std::optional<std::pair<std::string, BadgeTone>> releaseBadge(const FirmwareFeature::State& state);

// Header buttons: enabled exactly where the feature would act.
bool canDownload(const FirmwareFeature::State& state);
bool canImport(const FirmwareFeature::State& state);
// The toolbar's import, which also stands on an unsupported model's screen.
bool canImportFromToolbar(const FirmwareFeature::State& state);

// MARK: Unsupported model

// "升级方式：" and the family's label; none for a supported model.
std::optional<std::string> familyLine(const FirmwareFeature::State& state);
// The official updater's link text, only while a release is shown.
std::optional<std::string> officialLinkTitle(const FirmwareFeature::State& state);
// The release's updater address when it may be opened: an https address
// without spaces or control characters. Anything else is shown as text only.
std::optional<std::string> openableAddress(std::string_view address);

// MARK: Steps, package and flash

inline constexpr std::array<std::string_view, 4> kStepTitles{"获取升级包", "校验 MD5 / CRC",
                                                             "刷写固件", "重启并读回验证"};
// 0-4, 4 meaning every step done.
int currentStep(const FirmwareFeature::State& state);

std::string_view outcomeText(FlashOutcome outcome);

// "VID 0x046A  PID 0x01E2  · OTA UsagePage 0xFFEF · ReportID 5".
std::string targetText(const UpdaterImage& image);
// "1000 字节 · CRC32 0x11223344 ✓".
std::string imageText(const UpdaterImage& image);
// Only a catalog package's MD5 was compared with the catalog.
bool showsMD5Match(const FirmwarePackage& package);
// "0x11223344", and whether it is the package image's CRC.
std::string crcText(std::uint32_t crc);
std::string deviceCRCSummary(const FirmwareFeature::State& state);

inline constexpr std::string_view kModifiedNote =
    "设备固件与该官方包版本号相同但镜像不同（可能是修改过的固件），刷写会恢复为原厂镜像。";

// The flash card's subtitle, only while reports are being sent.
std::optional<std::string> flashSubtitle(const FirmwareFeature::State& state);
std::string flashButtonTitle(const FirmwareFeature::State& state);
std::string idleText(const FirmwareFeature::State& state);
// The big number and the line under the progress bar while flashing.
std::string flashingHeadline(const FirmwareFeature::Phase::Flashing& flashing);
std::string flashingCaption(const FirmwareFeature::Phase::Flashing& flashing);

struct FinishedLines {
  std::string headline;
  std::string symbol;
  bool isSuccess = false;
  std::string detail;
  std::optional<std::string> advice;

  friend bool operator==(const FinishedLines&, const FinishedLines&) = default;
};
FinishedLines finishedLines(const FirmwareFeature::Phase::Finished& finished);

}  // namespace FirmwarePresentation

}  // namespace orvane
