#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "PointerOnScreen.hpp"

namespace orvane::e2e {
namespace {

// The key tester keeps the application's own keys quiet only while it is on
// screen. The keyboard that comes back while another section is shown (the
// simulation's unplug and plug-in, as a firmware install restarts it) must
// not bring the quiet back.
class KeyTesterOffScreen : public PointerOnScreen {
 protected:
  // The sidebar's card of the keyboard, which shows whether it is connected.
  Geometry keyboardCard(const std::string& window) const {
    const Geometry area = geometry(window);
    return {area.x + 10, area.y + 35, 230, 60};
  }
};

TEST_F(KeyTesterOffScreen, AKeyboardThatComesBackLeavesTheKeysToTheShownSection) {
  std::unique_ptr<ChildProcess> application;
  std::optional<std::string> main;
  ASSERT_NO_FATAL_FAILURE(openTheOverview(application, main));
  // Tall enough to show the lighting page down to its presets' name field.
  ASSERT_EQ(run({"xdotool", "windowsize", "--sync", *main, "1120", "900"}).status, 0);
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", *main, "240", "50"}).status, 0);

  // The key tester, reached with the keyboard; while it shows, the keys go to
  // it and the sidebar is left with the mouse.
  keys({"Tab", "Tab", "space"});
  ASSERT_TRUE(titleBecomes(*main, "按键测试 — ")) << title(*main);
  clickIn(*main, 80, 177);
  ASSERT_TRUE(titleBecomes(*main, "灯光与配置档 — ")) << title(*main);

  // Unplugged and plugged in again, each seen on the sidebar's card.
  const std::string connected = grab(home / "connected.png", keyboardCard(*main));
  keys({"ctrl+alt+u"});
  ASSERT_TRUE(eventually([&] { return tool({"status", "--no-launch"}).status != 0; }, 10s));
  ASSERT_TRUE(
      eventually([&] { return grab(home / "card.png", keyboardCard(*main)) != connected; }, 10s));
  keys({"ctrl+alt+p"});
  ASSERT_TRUE(eventually([&] { return tool({"status", "--no-launch"}).status == 0; }, 10s));
  ASSERT_TRUE(
      eventually([&] { return grab(home / "card.png", keyboardCard(*main)) == connected; }, 10s));
  screenshot("e2e-reconnected-lighting", *main);

  // Typing reaches the preset's name, and Return saves the preset under it.
  clickIn(*main, 420, 782);
  keys({"e", "2", "e", "Return"});
  EXPECT_TRUE(eventually(
      [&] {
        const auto presets = records(call("Presets"));
        return presets.size() == 1 && presets[0].value("name").toString() == "e2e";
      },
      10s))
      << "the typed name and Return did not reach the page";

  // The application's shortcuts work: Ctrl+Q quits.
  keys({"ctrl+q"});
  const auto ended = application->waitFor(kTerminationLimit);
  EXPECT_EQ(ended, std::optional<int>(0)) << "Ctrl+Q did not quit";
  if (!ended) {
    EXPECT_EQ(sendTerm(*application), 0);
  }
}

}  // namespace
}  // namespace orvane::e2e
