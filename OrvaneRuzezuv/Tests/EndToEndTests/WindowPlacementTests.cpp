#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EndToEndFixture.hpp"
#include "PointerOnScreen.hpp"

namespace orvane::e2e {
namespace {

// The main window as it opens on a desktop: a window manager that frames it,
// and a panel along the bottom of the screen that keeps its room free of
// windows (the tray, which the application's icon goes into).
class MainWindowPlacement : public PointerOnScreen {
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

// The settings window on the same screen, its tabs clicked one after the
// other where they are on the screen, as a user does.
class SettingsWindowOnALaptopScreen : public MainWindowPlacement {
 protected:
  static void SetUpTestSuite() { startDisplay("1280x800x24"); }

  // Whether the frame of `window`, title bar included, lies within the free
  // area.
  bool liesWithinTheFreeArea(const std::string& window) const {
    const Geometry frame = frameGeometry(window);
    return frame.x >= area->x && frame.y >= area->y &&
           frame.x + frame.width <= area->x + area->width &&
           frame.y + frame.height <= area->y + area->height;
  }

  // Where `window` is once it has kept its place and size for a second.
  Geometry settled(const std::string& window) const {
    Geometry shown = geometry(window);
    auto steadySince = std::chrono::steady_clock::now();
    const auto giveUp = steadySince + 10s;
    while (std::chrono::steady_clock::now() - steadySince < 1s &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(100ms);
      if (const Geometry next = geometry(window); next != shown) {
        shown = next;
        steadySince = std::chrono::steady_clock::now();
      }
    }
    return shown;
  }

  // Opens the settings window over the main window and clicks its tabs at
  // the places they had when it opened: each click meets its tab, the tab
  // bar stays where it was and the frame within the free area; the
  // automation tab, taller than the room below the tab bar, reaches down
  // to the panel and scrolls. Every tab is taken on the whole screen as
  // "<name>-<tab>".
  void switchesTabsInPlace(const std::string& name, bool dark) {
    ASSERT_NO_FATAL_FAILURE(openUnderAPanel());
    keys({"ctrl+comma"});
    std::optional<std::string> settings;
    ASSERT_TRUE(
        eventually([&] { return (settings = visibleWindow("settings")).has_value(); }, 10s));
    ASSERT_TRUE(titleBecomes(*settings, "通用 — ")) << title(*settings);
    if (dark) {
      // Once the portal's answer is in: much of the window is the dark page.
      ASSERT_TRUE(eventually(
          [&] {
            const QImage shown = screenshot(name + "-opened", *settings);
            return pixelsNear(shown, QColor(0x1B, 0x1A, 0x19), 2) >
                   shown.width() * shown.height() / 8;
          },
          10s));
    }
    const Geometry opened = settled(*settings);
    EXPECT_TRUE(liesWithinTheFreeArea(*settings)) << frameGeometry(*settings) << " in " << *area;
    screenshotTheScreen(name + "-general");

    // The middle of each tab, in points of the window's content, as the
    // screenshots show it.
    const struct {
      int x;
      const char* title;
      const char* name;
      bool scrolls;
    } tabs[] = {{390, "实验性功能 — ", "labs", false},
                {219, "更新 — ", "updates", false},
                {295, "自动化 — ", "automation", true},
                {150, "通用 — ", "general-again", false}};
    for (const auto& tab : tabs) {
      SCOPED_TRACE(tab.name);
      ASSERT_NO_FATAL_FAILURE(pointAtScreen(opened.x + tab.x, opened.y + 20, {"click", "1"}));
      ASSERT_TRUE(titleBecomes(*settings, tab.title)) << "the click missed: " << title(*settings);
      const Geometry shown = settled(*settings);
      EXPECT_EQ(shown.y, opened.y) << "the tab bar moved";
      EXPECT_EQ(shown.x, opened.x);
      EXPECT_TRUE(liesWithinTheFreeArea(*settings)) << frameGeometry(*settings) << " in " << *area;
      screenshotTheScreen(name + "-" + tab.name);
      if (!tab.scrolls) continue;

      // Held down to the panel, lower than its 600, and scrolled by the wheel.
      const Geometry frame = frameGeometry(*settings);
      EXPECT_EQ(frame.y + frame.height, area->y + area->height);
      EXPECT_LT(shown.height, 600);
      const Geometry page{shown.x, shown.y + 60, shown.width, shown.height - 60};
      const std::string top = grab(home / "automation-top.png", page);
      ASSERT_NO_FATAL_FAILURE(turnWheelIn(*settings, shown.width / 2, shown.height / 2, 4, true));
      EXPECT_TRUE(eventually([&] { return grab(home / "automation.png", page) != top; }, 5s))
          << "the automation tab did not scroll";
      EXPECT_EQ(settled(*settings), shown);
      screenshotTheScreen(name + "-automation-scrolled");
    }
    EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
  }
};

TEST_F(SettingsWindowOnALaptopScreen, TheTabBarStaysWhereItWasClicked) {
  switchesTabsInPlace("e2e-settings-laptop", false);
}

TEST_F(SettingsWindowOnALaptopScreen, TheTabBarStaysWhereItWasClickedWhenDark) {
  auto portal = startPortal(1);
  switchesTabsInPlace("e2e-settings-laptop-dark", true);
}

}  // namespace
}  // namespace orvane::e2e
