#pragma once

#include <functional>

#include "OrvaneFeatures/Dependencies/AppUpdateSnapshot.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// The settings window's view of the application's self-update. No member
// fails; without a running updater the snapshot is unavailable and the
// others do nothing. The live members do their work on the main thread.
//
// Built without arguments every member is unimplemented (the test value);
// the composition root fills all four, in this order.
struct AppUpdateClient {
  std::function<AppUpdateSnapshot()> snapshot = unimplementedReturning(
      "AppUpdateClient", "snapshot", [] { return AppUpdateSnapshot::unavailable(); });
  std::function<void(bool enabled)> setAutomaticallyChecks =
      unimplementedReturning("AppUpdateClient", "setAutomaticallyChecks");
  std::function<void(bool enabled)> setAutomaticallyDownloads =
      unimplementedReturning("AppUpdateClient", "setAutomaticallyDownloads");
  // Starts a check that the updater presents to the user.
  std::function<void()> checkForUpdates =
      unimplementedReturning("AppUpdateClient", "checkForUpdates");

  // Every member reports "Unimplemented: 'AppUpdateClient.<member>'";
  // snapshot gives AppUpdateSnapshot::unavailable().
  static AppUpdateClient testValue() { return {}; }
  // An available updater that checks but does not download, version
  // "1.0.0 (1)", from a sample feed, unchanged by the setters.
  static AppUpdateClient previewValue() {
    return {
        .snapshot =
            [] {
              return AppUpdateSnapshot{true,
                                       true,
                                       false,
                                       true,
                                       std::nullopt,
                                       "1.0.0 (1)",
                                       "updates.example.org/orvane-ruzezuv",
                                       "https://updates.example.org/orvane-ruzezuv/changes"};
            },
        .setAutomaticallyChecks = [](bool) {},
        .setAutomaticallyDownloads = [](bool) {},
        .checkForUpdates = [] {},
    };
  }
};

}  // namespace orvane
