#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PointerOnScreen.hpp"

namespace orvane::e2e {
namespace {

// Scrolling the lighting page with the mouse wheel passes over its sliders
// without changing them: what is written to the keyboard afterwards is only
// what the user changed on purpose.
TEST_F(PointerOnScreen, ScrollingTheLightingPageChangesNoControlItPassesOver) {
  std::unique_ptr<ChildProcess> application;
  std::optional<std::string> main;
  ASSERT_NO_FATAL_FAILURE(openTheOverview(application, main));
  keys({"Tab", "space"});
  ASSERT_TRUE(titleBecomes(*main, "灯光与配置档 — ")) << title(*main);
  const Json before = status();
  const int active = before.at("activeProfile").get<int>();
  const Json edited = before.at("profiles").at(active - 1);
  ASSERT_NE(edited.at("brightness"), 1);

  // The one change made on purpose: brightness 低, clicked once the page
  // shows the keyboard's configuration (before, the click meets a page still
  // being laid out, where nothing is under the pointer yet).
  screenshot("e2e-wheel-lighting-start", *main);
  clickIn(*main, 482, 447);
  // The row of profile cards at the page's top: it moves only when the page
  // scrolls.
  const Geometry window = geometry(*main);
  const Geometry cards{window.x + 280, window.y + 85, 800, 80};
  screenshot("e2e-wheel-lighting-top", cards);  // once what it shows has settled
  const std::string top = grab(home / "top.png", cards);

  // Down with the pointer on the speed slider, up with it on the deep sleep
  // slider: each turn scrolls the page past whatever lies under the pointer.
  turnWheelIn(*main, 530, 483, 6, true);
  EXPECT_TRUE(eventually([&] { return grab(home / "cards.png", cards) != top; }, 5s))
      << "the page did not scroll";
  screenshot("e2e-wheel-lighting-scrolled", *main);
  turnWheelIn(*main, 590, 679, 6, false);
  screenshot("e2e-wheel-lighting-back", *main);

  // Written: the brightness, and nothing the wheel passed over.
  keys({"ctrl+s"});
  ASSERT_TRUE(eventually([&] { return profile(active).at("brightness") == 1; }, 10s));
  const Json written = profile(active);
  for (const char* field : {"speed", "deepSleepMinutes", "sleepSeconds", "effectEnglishName"}) {
    EXPECT_EQ(written.at(field), edited.at(field)) << field;
  }
  EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
}

// The program's other windows, opened from the main window's shortcuts.
class WheelOverAWindow : public PointerOnScreen {
 protected:
  // The window with this role, opened with `shortcut` from the overview and
  // given the keyboard's focus, as a click on it would.
  std::string open(const std::vector<std::string>& shortcut, const std::string& role) {
    EXPECT_NO_FATAL_FAILURE(openTheOverview(application, main));
    keys(shortcut);
    std::optional<std::string> window;
    EXPECT_TRUE(eventually([&] { return (window = visibleWindow(role)).has_value(); }, 10s));
    if (!window) return {};
    focus(*window);
    return *window;
  }

  // Part of `window`, in points of its content.
  Geometry partOf(const std::string& window, int x, int y, int width, int height) const {
    const Geometry shown = geometry(window);
    return {shown.x + x, shown.y + y, width, height};
  }

  // Whether `area` of the screen keeps showing what it shows now (once
  // settled, as `name`) for a while after `act`.
  bool staysAsItIs(const std::string& name, const Geometry& area,
                   const std::function<void()>& act) {
    screenshot(name, area);
    const std::string before = grab(home / (name + "-before.png"), area);
    act();
    return !eventually([&] { return grab(home / (name + "-after.png"), area) != before; }, 2s);
  }

  // The settings window's tab bar: a turn of the wheel over it switches no
  // tab (nor the window's height, which follows the tab) until the user
  // chose it. The screenshots show the keyboard's focus on a switch and on
  // the tabs, in the light or the dark appearance.
  void wheelOverTheSettingsTabs(const std::string& prefix, bool dark) {
    const std::string settings = open({"ctrl+comma"}, "settings");
    ASSERT_FALSE(settings.empty());
    ASSERT_TRUE(titleBecomes(settings, "通用 — ")) << title(settings);
    if (dark) {
      // Once the portal's answer is in: much of the window is the dark page.
      ASSERT_TRUE(eventually(
          [&] {
            const QImage shown = screenshot(prefix + "settings-opened", settings);
            return pixelsNear(shown, QColor(0x1B, 0x1A, 0x19), 2) >
                   shown.width() * shown.height() / 8;
          },
          10s));
    }
    const int height = geometry(settings).height;
    // Down over the last tab, then up over the first.
    for (const auto& [x, down] : {std::pair{390, true}, std::pair{150, false}}) {
      turnWheelIn(settings, x, 20, 3, down);
      EXPECT_FALSE(eventually([&] { return !title(settings).starts_with("通用 — "); }, 2s))
          << title(settings);
      EXPECT_EQ(geometry(settings).height, height);
    }
    screenshot(prefix + "settings-wheel-unchosen", settings);

    // Tab: the tabs, then the first switch; Backtab: the tabs again, now
    // the user's to turn.
    keys({"Tab", "Tab"});
    screenshot(prefix + "settings-focus-switch", settings);
    keys({"shift+Tab"});
    screenshot(prefix + "settings-focus-tabs", settings);
    turnWheelIn(settings, 390, 20, 1, true);
    EXPECT_TRUE(titleBecomes(settings, "更新 — ")) << title(settings);
    screenshot(prefix + "settings-wheel-chosen", settings);
    EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
  }

  std::unique_ptr<ChildProcess> application;
  std::optional<std::string> main;
};

// The diagnostics window opens with no control chosen: a turn of the wheel
// over its 记录模式 menu leaves the mode as it is. Clicked, the menu is the
// user's to turn.
TEST_F(WheelOverAWindow, TheDiagnosticsModeChangesByTheWheelOnlyOnceTheUserChoseItsMenu) {
  const std::string diagnostics = open({"ctrl+shift+d"}, "diagnostics");
  ASSERT_FALSE(diagnostics.empty());
  const Geometry menu = partOf(diagnostics, 118, 104, 144, 27);
  pointAt(diagnostics, 190, 117, {});
  EXPECT_TRUE(staysAsItIs("e2e-wheel-diagnostics-menu", menu, [&] {
    turnWheelIn(diagnostics, 190, 117, 1, false);
  })) << "the wheel changed the mode";
  screenshot("e2e-wheel-diagnostics-unchosen", diagnostics);

  // Clicked open and closed again, the menu keeps the focus.
  clickIn(diagnostics, 190, 117);
  keys({"Escape"});
  EXPECT_FALSE(staysAsItIs("e2e-wheel-diagnostics-menu-chosen", menu, [&] {
    turnWheelIn(diagnostics, 190, 117, 1, false);
  })) << "the wheel did not change the chosen menu";
  screenshot("e2e-wheel-diagnostics-chosen", diagnostics);
  EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
}

TEST_F(WheelOverAWindow, TheSettingsTabsSwitchByTheWheelOnlyOnceTheUserChoseThem) {
  wheelOverTheSettingsTabs("e2e-", false);
}

TEST_F(WheelOverAWindow, TheSettingsTabsSwitchByTheWheelOnlyOnceTheUserChoseThemWhenDark) {
  auto portal = startPortal(1);
  wheelOverTheSettingsTabs("e2e-dark-", true);
}

}  // namespace
}  // namespace orvane::e2e
