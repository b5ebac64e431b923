#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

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

  // The one change made on purpose: brightness 低, clicked.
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

}  // namespace
}  // namespace orvane::e2e
