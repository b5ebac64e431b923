#pragma once

#include <optional>
#include <string>

#include "OrvaneFeatures/Dependencies/AppUpdateSnapshot.hpp"

namespace orvane {

// What the updates tab shows of the self-update, and which of its controls
// take input. Without an updater (the usual Linux build: the package
// manager updates) the version still shows and the controls stay inert.
struct UpdatesPresentation {
  std::string versionLine;  // "ORVANE Ruzezuv 1.0.0 (1)"
  // "此版本未启用应用内更新", "尚未检查更新" or "上次检查：2026年1月2日 09:05".
  std::string statusLine;
  bool canCheckNow = false;
  bool automaticallyChecks = false;
  bool automaticallyDownloads = false;
  bool isAutoCheckEnabled = false;     // an updater runs
  bool isAutoDownloadEnabled = false;  // and checks automatically
  // Where updates come from, or that the package manager brings them.
  std::string footnote;
  // The changelog's https address; none when the feed names none (always so
  // without an updater), and then the tab offers no link.
  std::optional<std::string> releaseNotes;

  static UpdatesPresentation make(const AppUpdateSnapshot& snapshot);

  friend bool operator==(const UpdatesPresentation&, const UpdatesPresentation&) = default;
};

}  // namespace orvane
