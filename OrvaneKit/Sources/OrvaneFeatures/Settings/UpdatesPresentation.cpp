#include "OrvaneFeatures/Settings/UpdatesPresentation.hpp"

#include "OrvaneFeatures/Support/DateText.hpp"

namespace orvane {

UpdatesPresentation UpdatesPresentation::make(const AppUpdateSnapshot& snapshot) {
  UpdatesPresentation presentation;
  presentation.versionLine = "ORVANE Ruzezuv " + snapshot.version;
  if (!snapshot.isAvailable) {
    presentation.statusLine = "此版本未启用应用内更新";
  } else if (!snapshot.lastCheck) {
    presentation.statusLine = "尚未检查更新";
  } else {
    presentation.statusLine = "上次检查：" + DateText::abbreviatedDateTime(*snapshot.lastCheck);
  }
  presentation.canCheckNow = snapshot.canCheckNow;
  presentation.automaticallyChecks = snapshot.automaticallyChecks;
  presentation.automaticallyDownloads = snapshot.automaticallyDownloads;
  presentation.isAutoCheckEnabled = snapshot.isAvailable;
  // Example: an available updater with automatic checks off gives isAutoCheckEnabled true and
  // isAutoDownloadEnabled false, while automaticallyDownloads still shows the stored flag.
  presentation.isAutoDownloadEnabled = snapshot.isAvailable && snapshot.automaticallyChecks;
  if (!snapshot.isAvailable) {
    presentation.footnote = "此版本通过系统的软件包管理器更新。";
  } else if (snapshot.updateSource) {
    presentation.footnote = "更新来自 " + *snapshot.updateSource + "，使用 EdDSA 签名校验。";
  } else {
    presentation.footnote = "更新包使用 EdDSA 签名校验。";
  }
  // Only a web address that is https is ever opened.
  if (snapshot.releaseNotes && snapshot.releaseNotes->starts_with("https://")) {
    presentation.releaseNotes = snapshot.releaseNotes;
  }
  return presentation;
}

}  // namespace orvane
