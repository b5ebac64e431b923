#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace orvane {

// The state of the application's self-update as the settings window shows
// it. On Linux the self-update runs only when the build names an https feed
// and a public key; otherwise it is unavailable and users update through
// their package manager.
struct AppUpdateSnapshot {
  bool isAvailable = false;             // the self-update runs in this launch
  bool automaticallyChecks = false;     // updates are looked for automatically
  bool automaticallyDownloads = false;  // found updates are downloaded automatically
  bool canCheckNow = false;             // a check can start now
  std::optional<std::chrono::system_clock::time_point> lastCheck{};  // none if never
  std::string version;  // the version as shown: "1.0.0 (1)"
  // Where updates come from, host and path without the scheme
  // ("updates.example.org/orvane"); none without a feed.
  std::optional<std::string> updateSource{};
  // The address of the changelog the update feed names; none without an
  // updater, or before it has read its feed.
  std::optional<std::string> releaseNotes{};

  // All four flags off, no last check, version "—": the settings window's
  // initial update state. Built once, shared.
  static const AppUpdateSnapshot& unavailable();

  friend bool operator==(const AppUpdateSnapshot&, const AppUpdateSnapshot&) = default;
};

inline const AppUpdateSnapshot& AppUpdateSnapshot::unavailable() {
  static const AppUpdateSnapshot snapshot{.version = "—"};
  return snapshot;
}

}  // namespace orvane
