/*
 * Turns FirmwareFeature::State into the texts, flags and step numbers that the firmware screen
 * draws. Each function only reads the state or value it is given. The header's release comes from
 * shownRelease, and isNewer, the caption, the badge, the link title and canDownload all build on
 * it, so a catalog with no release for the model hides every one of them at once. The buttons rely
 * on State::isBusy and State::unsupportedReason, and the package and flash texts on
 * State::deviceMatchesPackage and State::canFlash, so they follow the same rules as the feature.
 */
#include "OrvaneFeatures/Firmware/FirmwarePresentation.hpp"

#include <cctype>
#include <cstdio>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvaneFeatures/Support/LoadableSummary.hpp"
#include "OrvanePresentation/DomainLabels.hpp"

namespace orvane::FirmwarePresentation {

namespace {

using State = FirmwareFeature::State;
using Phase = FirmwareFeature::Phase;

// Formats one unsigned value with a printf pattern into a 32-byte buffer. snprintf cuts off longer
// output and always ends it with a terminator; the patterns used here ("%08X", "0x%08X") fit with
// room to spare.
std::string hex(const char* pattern, unsigned value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

bool isUnsupported(const State& state) { return state.unsupportedReason().has_value(); }

}  // namespace

// MARK: Version header

const FirmwareRelease* shownRelease(const State& state) {
  // value() is null unless latest is loaded. A loaded latest may still hold no release, which also
  // gives null, so callers see a catalog without the model the same as one that is still loading.
  const auto* latest = state.latest.value();
  return latest != nullptr && latest->has_value() ? &**latest : nullptr;
}

bool isNewer(const State& state) {
  const FirmwareRelease* release = shownRelease(state);
  if (release == nullptr) return false;
  // A release whose version cannot be read never counts as newer. A release whose code equals the
  // keyboard's release number does not count either, because the test is strictly less-than.
  const auto version = release->version();
  return version && state.keyboard.releaseNumber < version->code;
}

std::string currentVersion(const State& state) {
  return FirmwareVersion{state.keyboard.releaseNumber}.description();
}

std::string latestLabel(const State& state) {
  // loadableSummary words the loading and failed cases. This closure only words a loaded value:
  // the "no firmware for this model" text when the catalog has none, otherwise the name with the
  // update suffix when isNewer holds.
  return loadableSummary(state.latest, [&](const std::optional<FirmwareRelease>& release) {
    if (!release) return std::string("目录中没有该型号的固件");
    return release->versionName() + " · " + release->name() + (isNewer(state) ? " 有新版本" : "");
  });
}

std::optional<std::string> releaseCaption(const State& state) {
  const FirmwareRelease* release = shownRelease(state);
  if (release == nullptr) return std::nullopt;
  // For an unsupported model the release is only the official Windows updater to run. Otherwise
  // the caption says that its firmware is extracted and flashed here.
  return release->name() + (isUnsupported(state)
                                ? " · 官方 Windows 升级程序"
                                : " · 从官方 Windows 升级包中提取，在电脑上直接刷写");
}

std::optional<std::pair<std::string, BadgeTone>> releaseBadge(const State& state) {
  if (shownRelease(state) == nullptr) return std::nullopt;
  // A release with an unreadable version falls through to "已是最新" with the success tone, because
  // isNewer is false for it.
  if (isNewer(state)) return std::pair{std::string("有可用更新"), BadgeTone::accent};
  return std::pair{std::string("已是最新"), BadgeTone::success};
}

bool canDownload(const State& state) {
  // Download needs a shown release, no package load and no flash under way. canImport drops only
  // the release requirement, and the toolbar's import also excludes unsupported models.
  return shownRelease(state) != nullptr && !state.package.isLoading() && !state.isBusy();
}

bool canImport(const State& state) { return !state.package.isLoading() && !state.isBusy(); }

bool canImportFromToolbar(const State& state) { return canImport(state) && !isUnsupported(state); }

// MARK: Unsupported model

std::optional<std::string> familyLine(const State& state) {
  if (!isUnsupported(state)) return std::nullopt;
  const KeyboardModel* model =
      KeyboardModel::findRow(state.keyboard.id.vendorID, state.keyboard.id.productID);
  return "升级方式：" + std::string(text(model->firmwareFamily));
}

std::optional<std::string> officialLinkTitle(const State& state) {
  const FirmwareRelease* release = shownRelease(state);
  if (release == nullptr) return std::nullopt;
  return "下载官方升级程序 " + release->name() + ".exe（Windows）";
}

std::optional<std::string> openableAddress(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  if (address.size() <= kScheme.size()) return std::nullopt;
  for (std::size_t index = 0; index < kScheme.size(); ++index) {
    if (std::tolower(static_cast<unsigned char>(address[index])) != kScheme[index]) {
      return std::nullopt;
    }
  }
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    // Any space or control byte, or DEL, rejects the whole address. Bytes of 0x80 and above pass,
    // so non-ASCII text is kept.
    if (byte <= 0x20 || byte == 0x7F) return std::nullopt;
  }
  // A host must follow the scheme.
  const char first = address[kScheme.size()];
  if (first == '/' || first == '?' || first == '#' || first == '@') return std::nullopt;
  return std::string(address);
}

// MARK: Steps, package and flash

int currentStep(const State& state) {
  // The result indexes kStepTitles. Idle is 0 without a package and 2 once one is loaded, since
  // fetching and checking are then done. Flashing and Failed stay at 2, and VerifyingImage and
  // WaitingForReboot are 3. Finished is 4 only when the CRC matched; otherwise it is 3, so the
  // read-back step is not marked as passed.
  return std::visit(
      [&](const auto& phase) {
        using P = std::decay_t<decltype(phase)>;
        if constexpr (std::is_same_v<P, Phase::Idle>) {
          return state.package.value() != nullptr ? 2 : 0;
        } else if constexpr (std::is_same_v<P, Phase::Flashing> ||
                             std::is_same_v<P, Phase::Failed>) {
          return 2;
        } else if constexpr (std::is_same_v<P, Phase::Finished>) {
          return phase.matches ? 4 : 3;
        } else {
          return 3;  // the image checked, or the keyboard awaited back
        }
      },
      state.phase.value);
}

std::string_view outcomeText(FlashOutcome outcome) {
  switch (outcome) {
    case FlashOutcome::confirmed:
      return "设备已确认";
    case FlashOutcome::deviceRebooted:
      return "设备传输后自动重启";
    case FlashOutcome::unconfirmed:
      return "未收到设备确认";
  }
  // Reached only for a value outside the enum's three cases, which reads as unconfirmed.
  return "未收到设备确认";
}

std::string targetText(const UpdaterImage& image) {
  char buffer[96];
  // Each field is widened to unsigned or int before it goes through snprintf's varargs, so %X and
  // %d receive the types they expect.
  std::snprintf(buffer, sizeof buffer,
                "VID 0x%04X  PID 0x%04X  · OTA UsagePage 0x%04X · ReportID %d",
                unsigned{image.vendorID}, unsigned{image.productID}, unsigned{image.usagePage},
                int{image.reportID});
  return buffer;
}

std::string imageText(const UpdaterImage& image) {
  // The "✓" is always appended; this function itself checks nothing.
  return std::to_string(image.firmware.size()) + " 字节 · CRC32 0x" +
         hex("%08X", image.embeddedCRC) + " ✓";
}

bool showsMD5Match(const FirmwarePackage& package) {
  // Only a catalog source counts. A package imported from a file is shown without the MD5 badge.
  return std::holds_alternative<FirmwarePackage::Source::Catalog>(package.source.value);
}

std::string crcText(std::uint32_t crc) { return hex("0x%08X", crc); }

std::string deviceCRCSummary(const State& state) {
  return loadableSummary(state.deviceFirmware, [&](const DeviceFirmwareStatus& status) {
    // Says "same" only when the match is definitely true. A false answer and an unknown one both
    // read as "different".
    return crcText(status.crc) + " " +
           (state.deviceMatchesPackage() == std::optional<bool>(true) ? "与升级包相同"
                                                                      : "与升级包不同");
  });
}

std::optional<std::string> flashSubtitle(const State& state) {
  const auto* flashing = state.phase.as<Phase::Flashing>();
  // A total below 1 means no report count is known yet. No subtitle is shown then, and the
  // headline and caption below show their preparing texts for the same case.
  if (flashing == nullptr || flashing->total < 1) return std::nullopt;
  return std::to_string(flashing->sent) + " / " + std::to_string(flashing->total) + " 个报文";
}

std::string flashButtonTitle(const State& state) {
  return state.isBusy() ? "正在升级…" : "开始升级";
}

std::string idleText(const State& state) {
  return state.canFlash() ? "升级包已就绪，可以开始升级。" : "下载或选择升级包后即可升级。";
}

std::string flashingHeadline(const Phase::Flashing& flashing) {
  return flashing.total >= 1 ? std::to_string(flashing.percent) + "%" : "准备中";
}

std::string flashingCaption(const Phase::Flashing& flashing) {
  if (flashing.total < 1) return "正在进入升级模式…";
  return "传输中 " + std::to_string(flashing.percent) + "%  ·  " + std::to_string(flashing.sent) +
         " / " + std::to_string(flashing.total) + " 个报文";
}

FinishedLines finishedLines(const Phase::Finished& finished) {
  FinishedLines lines;
  // Only a matching CRC counts as success and carries the unplug-and-replug advice. A mismatch
  // leaves the advice empty and asks for a retry. The detail line always shows the read-back CRC
  // and the outcome.
  if (finished.matches) {
    lines.headline = "升级完成，固件 CRC 与升级包一致";
    lines.symbol = "checkmark.seal.fill";
    lines.isSuccess = true;
    lines.advice = "按官方建议：关闭键盘电源后重新插拔 USB 线。";
  } else {
    lines.headline = "升级流程结束，但固件 CRC 与升级包不一致，请重试";
    lines.symbol = "exclamationmark.triangle.fill";
  }
  lines.detail = "设备固件 CRC " + crcText(finished.firmware.crc) + " · " +
                 std::string(outcomeText(finished.outcome));
  return lines;
}

}  // namespace orvane::FirmwarePresentation
