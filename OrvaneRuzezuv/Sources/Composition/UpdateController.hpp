#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Composition/AppVersion.hpp"
#include "OrvaneControl/SharedLocations.hpp"
#include "OrvaneFeatures/Dependencies/AppUpdateSnapshot.hpp"

namespace orvane {

// What a build says about the application's self-update: the https address
// of its signed feed and the Base64 public Ed25519 key its updates are
// signed with. Our builds name neither (ORVANE_UPDATE_FEED_URL and
// ORVANE_UPDATE_PUBLIC_KEY are empty), so Linux users update through their
// package manager.
struct UpdateFeed {
  std::optional<std::string> url;
  std::optional<std::string> publicKey;

  // The values this build was configured with; an empty value is none.
  static UpdateFeed ofBuild();

  friend bool operator==(const UpdateFeed&, const UpdateFeed&) = default;
};

// A self-updater: its settings, whether a check can start, the date of its
// last check and a check the user asked for. Implementations are safe to use
// from any thread.
class AppUpdater {
 public:
  virtual ~AppUpdater() = default;

  virtual bool automaticallyChecks() const = 0;
  virtual void setAutomaticallyChecks(bool enabled) = 0;
  virtual bool automaticallyDownloads() const = 0;
  virtual void setAutomaticallyDownloads(bool enabled) = 0;
  virtual bool canCheckForUpdates() const = 0;
  virtual std::optional<std::chrono::system_clock::time_point> lastUpdateCheck() const = 0;
  // Starts a check that the updater presents to the user.
  virtual void checkForUpdates() = 0;
  // The changelog page its feed names, once read; none before or without.
  virtual std::optional<std::string> releaseNotes() const { return std::nullopt; }
};

// Decides once, at launch, whether the application updates itself, and
// answers the settings window and the update command from the updater it
// then made, or as unavailable without one. The updater exists exactly when
// the feed is configured (isConfigured) and either the process does not
// simulate (ORVANE_SIMULATION unset or empty) or ORVANE_ENABLE_UPDATER is
// exactly "1", and a factory makes one.
//
// Immutable after construction: any thread may call it.
class UpdateController {
 public:
  // Makes the updater of a configured feed; none without one.
  using UpdaterFactory = std::function<std::shared_ptr<AppUpdater>(const UpdateFeed& feed)>;

  // No self-updater ships with this build: the default factory is none.
  UpdateController(const UpdateFeed& feed, const EnvironmentVariables& environment,
                   AppVersion version, const UpdaterFactory& makeUpdater = {});

  // True when the feed is an https URL with a host and the key decodes (as
  // standard Base64, padding included, nothing else) to exactly 32 bytes;
  // neither may still hold an unexpanded "$(" of a build setting.
  static bool isConfigured(const UpdateFeed& feed);
  // Whether an updater is wanted for `feed` in `environment`.
  static bool wantsUpdater(const UpdateFeed& feed, const EnvironmentVariables& environment);
  // The number of bytes a standard Base64 text decodes to; none when it is
  // not one (a length that is not a multiple of 4, a character outside the
  // alphabet, padding anywhere but at the end).
  static std::optional<std::size_t> base64DecodedSize(std::string_view text);

  // The updater's settings now (read at the call), where its updates come
  // from (the feed's host and path) and the changelog its feed names, or four
  // false flags, no last check, no source and no changelog without one; the
  // version text in both cases.
  AppUpdateSnapshot snapshot() const;
  // Whether the update command may start a check now.
  bool canCheckForUpdates() const;
  // Without an updater these do nothing.
  void setAutomaticallyChecks(bool enabled) const;
  void setAutomaticallyDownloads(bool enabled) const;
  void checkForUpdates() const;

  // None when the application does not update itself.
  const std::shared_ptr<AppUpdater>& updater() const { return updater_; }
  const AppVersion& version() const { return version_; }

 private:
  AppVersion version_;
  UpdateFeed feed_;
  std::shared_ptr<AppUpdater> updater_;
};

}  // namespace orvane
