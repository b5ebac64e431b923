#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "PointerOnScreen.hpp"

namespace orvane::e2e {
namespace {

// The desktop switches between light and dark while the application runs,
// as its portal announces: the open windows follow each switch.
class AppearanceChange : public PointerOnScreen {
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

  // The application's one window on screen besides the main window (a menu
  // it opened).
  std::optional<Geometry> popup(const std::string& main) const {
    const ProgramRun found =
        run({"xdotool", "search", "--onlyvisible", "--class", "^OrvaneRuzezuv$"});
    std::istringstream windows(found.output);
    for (std::string window; std::getline(windows, window);) {
      if (window != main) return geometry(window);
    }
    return std::nullopt;
  }

  // The highest contrast in the mark's place at the start of the first of
  // the menu's two rows, against that row's far end.
  static double markContrast(const QImage& menu) {
    const auto luminance = [](const QColor& color) {
      const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
             0.0722 * channel(color.blueF()) + 0.05;
    };
    const int row = menu.height() / 2;
    const double background = luminance(menu.pixelColor(menu.width() - 4, row / 2));
    double strongest = 1.0;
    for (int y = 2; y < row - 1; ++y) {
      for (int x = 2; x < 20; ++x) {
        const double mark = luminance(menu.pixelColor(x, y));
        strongest = std::max(strongest, std::max(mark, background) / std::min(mark, background));
      }
    }
    return strongest;
  }

  // Opens the picker with a click on the sidebar's card, measures its mark
  // and closes it again.
  void expectThePickersMarkStandsOut(const std::string& main, const std::string& name) {
    clickIn(main, 125, 65);
    std::optional<Geometry> menu;
    ASSERT_TRUE(eventually([&] { return (menu = popup(main)).has_value(); }, 10s))
        << "the picker's menu did not open";
    EXPECT_GE(markContrast(screenshot(name, *menu)), 3.0) << name;
    keys({"Escape"});
    ASSERT_TRUE(eventually([&] { return !popup(main).has_value(); }, 10s));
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

// Two keyboards of one model are told apart in the sidebar's picker by its
// mark alone: it stands out from its menu in the dark appearance, which the
// portal announces once the windows are built, and after each switch.
TEST_F(AppearanceChange, ThePickersMarkStandsOutAfterEverySwitch) {
  scenario = "dual";
  auto portal = startPortal(1);
  // (With two keyboards the tool asks which one: the main window tells
  // that the application runs.)
  const auto application = launch();
  std::optional<std::string> main;
  ASSERT_TRUE(eventually([&] { return (main = visibleMainWindow()).has_value(); }, 30s))
      << application->errorOutput();
  ASSERT_TRUE(titleBecomes(*main, "概览 — ")) << title(*main);
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", *main, "0", "0"}).status, 0);
  ASSERT_TRUE(eventually([&] { return drawnIn(*main, "e2e-dual-dark-main", true); }, 10s));
  expectThePickersMarkStandsOut(*main, "e2e-dual-dark-picker");

  switchTo(*portal, 2);
  ASSERT_TRUE(eventually([&] { return drawnIn(*main, "e2e-dual-light-main", false); }, 10s));
  expectThePickersMarkStandsOut(*main, "e2e-dual-light-picker");

  switchTo(*portal, 1);
  ASSERT_TRUE(eventually([&] { return drawnIn(*main, "e2e-dual-dark-again-main", true); }, 10s));
  expectThePickersMarkStandsOut(*main, "e2e-dual-dark-again-picker");
  EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
}

}  // namespace
}  // namespace orvane::e2e
