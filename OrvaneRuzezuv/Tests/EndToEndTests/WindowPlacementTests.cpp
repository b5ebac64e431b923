#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "EndToEndFixture.hpp"

namespace orvane::e2e {
namespace {

// The main window as it opens on a desktop: a window manager that frames it,
// and a panel along the bottom of the screen that keeps its room free of
// windows (the tray, which the application's icon goes into).
class MainWindowPlacement : public OnScreen {
 protected:
  // Opens the main window under the window manager and the panel; skips
  // the test where either is not installed.
  void openUnderAPanel() {
    manager = startWindowManager();
    if (!manager) GTEST_SKIP() << "openbox is missing (scripts/setup installs it)";
    tray = startTray("bottom", "right");
    if (!tray) GTEST_SKIP() << "trayer is missing (scripts/setup installs it)";
    const auto screen = cardinals("_NET_DESKTOP_GEOMETRY");
    ASSERT_EQ(screen.size(), 2u);
    ASSERT_TRUE(
        eventually([&] { return (area = workArea()) && area->y + area->height < screen[1]; }, 10s))
        << "the panel reserves no room";
    ASSERT_NO_FATAL_FAILURE(openTheOverview(application, main));
  }

  // Whether the main window's frame, title bar included, lies within the
  // free area and is centred in it.
  bool framedWithinTheFreeArea() const {
    const Geometry frame = frameGeometry(*main);
    const int left = frame.x - area->x;
    const int right = area->x + area->width - (frame.x + frame.width);
    const int top = frame.y - area->y;
    const int bottom = area->y + area->height - (frame.y + frame.height);
    return left >= 0 && right >= 0 && top >= 0 && bottom >= 0 && std::abs(left - right) <= 1 &&
           std::abs(top - bottom) <= 1;
  }

  // The window once the window manager has framed it and the application
  // has fitted it in: its content's size.
  Geometry placed() {
    EXPECT_TRUE(eventually([&] { return framedWithinTheFreeArea(); }, 10s))
        << "framed " << frameGeometry(*main) << " in " << *area;
    return geometry(*main);
  }

  // The whole screen, panel and window frame included, for the eye.
  void screenshotTheScreen(const std::string& name) {
    const auto size = cardinals("_NET_DESKTOP_GEOMETRY");
    ASSERT_EQ(size.size(), 2u);
    const fs::path file = home / (name + ".png");
    grab(file, {0, 0, size[0], size[1]});
    fs::create_directories(ORVANE_SCREENSHOT_DIR);
    fs::copy_file(file, fs::path(ORVANE_SCREENSHOT_DIR) / (name + ".png"),
                  fs::copy_options::overwrite_existing);
  }

  std::unique_ptr<ChildProcess> manager;
  std::unique_ptr<ChildProcess> tray;
  std::unique_ptr<ChildProcess> application;
  std::optional<std::string> main;
  std::optional<Geometry> area;
};

// Where the screen has room for it, the main window opens at its default
// size, its frame centred in what the panel leaves free.
TEST_F(MainWindowPlacement, OpensAtItsDefaultSizeWhereTheScreenHasRoom) {
  ASSERT_NO_FATAL_FAILURE(openUnderAPanel());
  const Geometry content = placed();
  EXPECT_EQ(content.width, 1120);
  EXPECT_EQ(content.height, 800);
  screenshotTheScreen("e2e-placement-large-screen");
  EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
}

// A laptop's screen, 1280 × 800 with a panel along its bottom.
class MainWindowOnALaptopScreen : public MainWindowPlacement {
 protected:
  static void SetUpTestSuite() { startDisplay("1280x800x24"); }

  // The window opened there is no taller than the screen leaves free, frame
  // included, so that the bottom of its sidebar (设置) is not under the panel
  // or off the screen; it keeps its width and stays above its minimum.
  void opensWithinTheFreeArea(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(openUnderAPanel());
    const Geometry content = placed();
    EXPECT_EQ(content.width, 1120);
    EXPECT_LT(content.height, 800);
    EXPECT_GE(content.height, 640);
    screenshot(name + "-main", *main);
    screenshotTheScreen(name);
    EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
  }
};

TEST_F(MainWindowOnALaptopScreen, OpensWithinTheScreenThatThePanelLeavesFree) {
  opensWithinTheFreeArea("e2e-placement-laptop-screen");
}

TEST_F(MainWindowOnALaptopScreen, OpensWithinTheScreenThatThePanelLeavesFreeWhenDark) {
  auto portal = startPortal(1);
  opensWithinTheFreeArea("e2e-placement-laptop-screen-dark");
}

}  // namespace
}  // namespace orvane::e2e
