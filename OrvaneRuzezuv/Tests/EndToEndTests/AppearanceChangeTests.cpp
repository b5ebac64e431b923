#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "EndToEndFixture.hpp"

namespace orvane::e2e {
namespace {

// The desktop switches between light and dark while the application runs,
// as its portal announces: the open windows follow each switch.
class AppearanceChange : public OnScreen {
 protected:
  // The portal switches to `scheme` (1 dark, 2 light) and has said so.
  static void switchTo(ChildProcess& portal, int scheme) {
    portal.writeLine(std::to_string(scheme));
    EXPECT_EQ(portal.readLine(20s), "switched " + std::to_string(scheme)) << portal.errorOutput();
  }

  // Whether most of the window `name`d is the page background of the light
  // (or dark) appearance, as it is drawn now.
  bool drawnIn(const std::string& window, const std::string& name, bool dark) const {
    const QImage image = screenshot(name, window);
    const QColor background = dark ? QColor(0x1B, 0x1A, 0x19) : QColor(0xFB, 0xFA, 0xF9);
    return pixelsNear(image, background, 2) > image.width() * image.height() / 8;
  }
};

TEST_F(AppearanceChange, TheWindowsFollowEverySwitchWhileTheApplicationRuns) {
  auto portal = startPortal(2);
  std::unique_ptr<ChildProcess> application;
  std::optional<std::string> main;
  ASSERT_NO_FATAL_FAILURE(openTheOverview(application, main));
  keys({"ctrl+comma"});
  std::optional<std::string> settings;
  ASSERT_TRUE(eventually([&] { return (settings = visibleWindow("settings")).has_value(); }, 10s));
  // One above the other, so that each screenshot shows one window.
  ASSERT_EQ(run({"xdotool", "windowsize", "--sync", *main, "1120", "720"}).status, 0);
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", *main, "0", "0"}).status, 0);
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", *settings, "0", "730"}).status, 0);
  EXPECT_TRUE(drawnIn(*main, "e2e-switch-light-main", false));

  switchTo(*portal, 1);
  EXPECT_TRUE(eventually([&] { return drawnIn(*main, "e2e-switch-dark-main", true); }, 10s));
  EXPECT_TRUE(
      eventually([&] { return drawnIn(*settings, "e2e-switch-dark-settings", true); }, 10s));

  switchTo(*portal, 2);
  EXPECT_TRUE(
      eventually([&] { return drawnIn(*main, "e2e-switch-light-again-main", false); }, 10s));
  EXPECT_TRUE(eventually(
      [&] { return drawnIn(*settings, "e2e-switch-light-again-settings", false); }, 10s));
  EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
}

}  // namespace
}  // namespace orvane::e2e
