/*
 * Decides once whether to build a self-updater from the build's feed values and the environment,
 * then answers the settings snapshot and the commands from it. isConfigured vets the URL and key,
 * wantsUpdater adds the environment switches, and the constructor calls the factory only when both
 * agree. Every other method gives an unavailable answer or does nothing when no updater was made.
 */
#include "Composition/UpdateController.hpp"

#include "AppBuildInfo.hpp"
#include "OrvaneAdapters/Firmware/OrvaneFirmwareCatalog.hpp"

namespace orvane {
namespace {

std::optional<std::string> buildValue(const char* value) {
  // A null or empty build string counts as unset, so an empty value never reaches the URL or key
  // checks.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool holdsUnexpandedSetting(std::string_view text) {
  // A leftover "$(" marks text the build did not substitute; a feed or key holding one is
  // rejected.
  return text.find("$(") != std::string_view::npos;
}

bool isBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

UpdateFeed UpdateFeed::ofBuild() {
  return {buildValue(appbuild::kUpdateFeedURL), buildValue(appbuild::kUpdatePublicKey)};
}

UpdateController::UpdateController(const UpdateFeed& feed, const EnvironmentVariables& environment,
                                   AppVersion version, const UpdaterFactory& makeUpdater)
    : version_(std::move(version)), feed_(feed) {
  // The factory is consulted only here; if it is skipped or returns null, updater_ stays null for
  // the controller's whole life.
  if (makeUpdater && wantsUpdater(feed, environment)) updater_ = makeUpdater(feed);
}

bool UpdateController::isConfigured(const UpdateFeed& feed) {
  if (!feed.url || holdsUnexpandedSetting(*feed.url)) return false;
  // The catalog's rule for a usable address (a URL with a host, no blanks or
  // control characters), with the scheme https exactly: it would turn http
  // into https, which a feed must not get away with.
  if (!feed.url->starts_with("https:") || !OrvaneFirmwareCatalog::usableDownloadURL(*feed.url)) {
    return false;
  }
  if (!feed.publicKey || holdsUnexpandedSetting(*feed.publicKey)) return false;
  // A nullopt size compares unequal and fails. A 32-byte key is 44 characters with one '=': 44 / 4
  // * 3 - 1 = 32.
  return base64DecodedSize(*feed.publicKey) == std::size_t{32};
}

bool UpdateController::wantsUpdater(const UpdateFeed& feed,
                                    const EnvironmentVariables& environment) {
  if (!isConfigured(feed)) return false;
  auto enabled = environment.find("ORVANE_ENABLE_UPDATER");
  // An exact "1" wins even in simulation; any other value falls through to the simulation check.
  if (enabled != environment.end() && enabled->second == "1") return true;
  return !SharedLocations::variable(environment, "ORVANE_SIMULATION");
}

std::optional<std::size_t> UpdateController::base64DecodedSize(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // Scans everything before the padding; an '=' anywhere earlier is not a Base64 letter, so the
  // result is none.
  for (std::size_t index = 0; index + padding < text.size(); ++index) {
    if (!isBase64Letter(text[index])) return std::nullopt;
  }
  // Each group of 4 characters gives 3 bytes, less one per padding character: 8 characters ending
  // in "==" give 6 - 2 = 4. Empty text passes every check and gives 0.
  return text.size() / 4 * 3 - padding;
}

AppUpdateSnapshot UpdateController::snapshot() const {
  AppUpdateSnapshot snapshot;
  snapshot.version = version_.text();
  if (updater_) {
    snapshot.isAvailable = true;
    snapshot.automaticallyChecks = updater_->automaticallyChecks();
    snapshot.automaticallyDownloads = updater_->automaticallyDownloads();
    snapshot.canCheckNow = updater_->canCheckForUpdates();
    snapshot.lastCheck = updater_->lastUpdateCheck();
    // A configured feed: "https://" and a host, at least.
    std::string_view source = *feed_.url;
    source.remove_prefix(std::string_view("https://").size());
    snapshot.updateSource = std::string(source.substr(0, source.find_first_of("?#")));
    snapshot.releaseNotes = updater_->releaseNotes();
  }
  return snapshot;
}

bool UpdateController::canCheckForUpdates() const {
  return updater_ && updater_->canCheckForUpdates();
}

void UpdateController::setAutomaticallyChecks(bool enabled) const {
  if (updater_) updater_->setAutomaticallyChecks(enabled);
}

void UpdateController::setAutomaticallyDownloads(bool enabled) const {
  if (updater_) updater_->setAutomaticallyDownloads(enabled);
}

void UpdateController::checkForUpdates() const {
  if (updater_) updater_->checkForUpdates();
}

}  // namespace orvane
