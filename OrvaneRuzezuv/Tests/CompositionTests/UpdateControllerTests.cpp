/*
 * Tests when `UpdateController` counts its feed as configured, when it asks its factory for an
 * updater, and how its snapshot and actions pass through to an `AppUpdater`. The controller takes
 * a feed, the environment, the app version and an optional factory. `FakeUpdater` keeps each
 * setting in a public field and counts started checks. A test can therefore change a field between
 * snapshots and see that the controller reads the updater at each call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Composition/AppVersion.hpp"
#include "Composition/UpdateController.hpp"

namespace orvane {
namespace {

// 32 bytes of key, and texts of 31 and 33 bytes.
constexpr const char* kKey32 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// The file's comment gives the decoded lengths of these two keys as 31 and 33 bytes; both must be
// refused.
constexpr const char* kKey31 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==";
constexpr const char* kKey33 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g";
constexpr const char* kFeed = "https://updates.example.org/orvane/appcast.xml";

// Each override reads or writes one public field, so tests can set the updater's state directly.
class FakeUpdater final : public AppUpdater {
 public:
  bool automaticallyChecks() const override { return checks; }
  void setAutomaticallyChecks(bool enabled) override { checks = enabled; }
  bool automaticallyDownloads() const override { return downloads; }
  void setAutomaticallyDownloads(bool enabled) override { downloads = enabled; }
  bool canCheckForUpdates() const override { return canCheck; }
  std::optional<std::chrono::system_clock::time_point> lastUpdateCheck() const override {
    return lastCheck;
  }
  // Only counts the calls, so a test can check that the controller's `checkForUpdates` reached the
  // updater.
  void checkForUpdates() override { ++checksStarted; }
  std::optional<std::string> releaseNotes() const override { return notes; }

  bool checks = true;
  bool downloads = false;
  bool canCheck = true;
  std::optional<std::chrono::system_clock::time_point> lastCheck;
  std::optional<std::string> notes;
  int checksStarted = 0;
};

TEST(UpdateControllerTest, AFeedIsConfiguredOnlyAsAnHttpsUrlWithAHostAndA32ByteKey) {
  struct Case {
    const char* name;
    std::optional<std::string> url;
    std::optional<std::string> key;
    bool configured;
  };
  // A configured feed needs an `https` scheme in lower case and a host that is more than a user
  // part. It needs no blanks and no unexpanded `$(...)` text. The key must be standard, padded
  // base64 with no line break, decoding to exactly 32 bytes.
  const std::vector<Case> cases = {
      {"configured", kFeed, kKey32, true},
      {"no feed", std::nullopt, kKey32, false},
      {"no key", kFeed, std::nullopt, false},
      {"http", "http://updates.example.org/appcast.xml", kKey32, false},
      {"scheme in capitals", "HTTPS://updates.example.org/appcast.xml", kKey32, false},
      {"no host", "https:///appcast.xml", kKey32, false},
      {"only a user", "https://user@/appcast.xml", kKey32, false},
      {"not a URL", "updates.example.org/appcast.xml", kKey32, false},
      {"a blank in it", "https://updates.example.org/app cast.xml", kKey32, false},
      {"unexpanded feed", "https://$(UPDATE_HOST)/appcast.xml", kKey32, false},
      {"unexpanded key", kFeed, "$(UPDATE_PUBLIC_KEY)", false},
      {"key of 31 bytes", kFeed, kKey31, false},
      {"key of 33 bytes", kFeed, kKey33, false},
      {"key without its padding", kFeed, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8", false},
      {"key with a line break", kFeed, "AAECAwQFBgcICQoLDA0ODxAREhMU\nFRYXGBkaGxwdHh8=", false},
      {"key in URL-safe letters", kFeed, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh-_", false},
  };
  for (const auto& c : cases) {
    // `c.name` labels whichever case fails.
    EXPECT_EQ(UpdateController::isConfigured(UpdateFeed{c.url, c.key}), c.configured) << c.name;
  }
  // What our builds name: nothing, so the application never updates itself.
  EXPECT_FALSE(UpdateController::isConfigured(UpdateFeed::ofBuild()));
}

TEST(UpdateControllerTest, Base64SizesCountPaddingAndRefuseEverythingElse) {
  // Each four characters give three bytes, less one for each trailing `=`. For example, "QUJDRA=="
  // has 8 characters, so 6 − 2 = 4. Other lengths, `=` anywhere but at the end, three `=`, or a
  // blank give `nullopt`; the empty text gives 0.
  const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
      {"", 0},
      {"QQ==", 1},
      {"QUI=", 2},
      {"QUJD", 3},
      {"QUJDRA==", 4},
      {"QQ=", std::nullopt},
      {"Q===", std::nullopt},
      {"=QQ=", std::nullopt},
      {"QU=D", std::nullopt},
      {"QU D", std::nullopt},
  };
  for (const auto& [text, size] : cases) {
    EXPECT_EQ(UpdateController::base64DecodedSize(text), size) << text;
  }
}

TEST(UpdateControllerTest, MakesAnUpdaterOnlyOutsideSimulationOrWhenTheEnvironmentAsks) {
  const UpdateFeed configured{kFeed, kKey32};
  struct Case {
    const char* name;
    UpdateFeed feed;
    EnvironmentVariables environment;
    bool updater;
  };
  // An updater is made when `ORVANE_SIMULATION` is absent or empty. Under simulation it is made
  // only when `ORVANE_ENABLE_UPDATER` is exactly "1", so "true" and "1 " do not count. An
  // unconfigured feed gets none even when asked.
  const std::vector<Case> cases = {
      {"configured", configured, {}, true},
      {"empty ORVANE_SIMULATION", configured, {{"ORVANE_SIMULATION", ""}}, true},
      {"simulation", configured, {{"ORVANE_SIMULATION", "1"}}, false},
      {"simulation, enabled",
       configured,
       {{"ORVANE_SIMULATION", "1"}, {"ORVANE_ENABLE_UPDATER", "1"}},
       true},
      {"simulation, enabled otherwise",
       configured,
       {{"ORVANE_SIMULATION", "1"}, {"ORVANE_ENABLE_UPDATER", "true"}},
       false},
      {"simulation, enabled with a blank",
       configured,
       {{"ORVANE_SIMULATION", "1"}, {"ORVANE_ENABLE_UPDATER", "1 "}},
       false},
      {"not configured, enabled",
       UpdateFeed{kFeed, kKey31},
       {{"ORVANE_ENABLE_UPDATER", "1"}},
       false},
  };
  for (const auto& c : cases) {
    // `made` counts factory calls, showing the factory runs exactly once when an updater exists
    // and not at all otherwise.
    int made = 0;
    const UpdateController controller(c.feed, c.environment, AppVersion{"1.2.1", "5"},
                                      [&](const UpdateFeed&) {
                                        ++made;
                                        return std::make_shared<FakeUpdater>();
                                      });
    EXPECT_EQ(controller.updater() != nullptr, c.updater) << c.name;
    EXPECT_EQ(made, c.updater ? 1 : 0) << c.name;
  }
}

TEST(UpdateControllerTest, WithoutAnUpdaterTheSnapshotIsOffAndTheActionsDoNothing) {
  // A configured feed in a build without a self-updater makes none either.
  const UpdateController controller(UpdateFeed{kFeed, kKey32}, {}, AppVersion{"1.2.1", "5"});
  EXPECT_EQ(controller.updater(), nullptr);
  controller.setAutomaticallyChecks(true);
  controller.setAutomaticallyDownloads(true);
  controller.checkForUpdates();
  // A default snapshot with only the version set: the three actions above changed nothing.
  AppUpdateSnapshot expected;
  expected.version = "1.2.1 (5)";
  EXPECT_EQ(controller.snapshot(), expected);
  EXPECT_FALSE(controller.canCheckForUpdates());
}

TEST(UpdateControllerTest, WithAnUpdaterTheSnapshotReadsItAtTheCall) {
  auto updater = std::make_shared<FakeUpdater>();
  const UpdateController controller(UpdateFeed{kFeed, kKey32}, {}, AppVersion{"1.2.1", "5"},
                                    [&](const UpdateFeed&) { return updater; });
  // Set through the controller and seen below in the snapshot, alongside the fields changed
  // directly on the updater.
  controller.setAutomaticallyDownloads(true);
  updater->canCheck = false;
  updater->lastCheck = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  const auto snapshot = controller.snapshot();
  EXPECT_TRUE(snapshot.isAvailable);
  EXPECT_TRUE(snapshot.automaticallyChecks);
  EXPECT_TRUE(snapshot.automaticallyDownloads);
  EXPECT_FALSE(snapshot.canCheckNow);
  EXPECT_EQ(snapshot.lastCheck, updater->lastCheck);
  EXPECT_EQ(snapshot.version, "1.2.1 (5)");
  EXPECT_EQ(snapshot.updateSource, "updates.example.org/orvane/appcast.xml");
  // The settings window's changelog link comes from the feed, once read.
  EXPECT_EQ(snapshot.releaseNotes, std::nullopt);
  updater->notes = "https://updates.example.org/orvane/changes.html";
  // The first snapshot had no notes; after the field changes, the next snapshot shows them, so
  // notes are read at each call.
  EXPECT_EQ(controller.snapshot().releaseNotes, "https://updates.example.org/orvane/changes.html");
  controller.checkForUpdates();
  EXPECT_EQ(updater->checksStarted, 1);
}

TEST(AppVersionTest, MissingNumbersReadAsQuestionMarks) {
  EXPECT_EQ(AppVersion({"1.2.1", "5"}).text(), "1.2.1 (5)");
  // Empty version and build each read as "?", giving "? (?)".
  EXPECT_EQ(AppVersion({"", ""}).text(), "? (?)");
  // An empty build also becomes "?" in the control version.
  EXPECT_EQ(AppVersion({"1.2.1", ""}).controlVersion(), (ControlVersion{"1.2.1", "?", 1}));
  // The build's numbers are the project's, as the tool reports them.
  EXPECT_FALSE(AppVersion::current().shortVersion.empty());
  EXPECT_FALSE(AppVersion::current().build.empty());
}

}  // namespace
}  // namespace orvane
