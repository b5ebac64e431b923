#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "EndToEndFixture.hpp"

// A keyboard this user may not open (the scenario `denied`: no udev rule),
// as a new user meets it: the overview gives the reason in its note and in
// every value it could not read, the keyboard still shown attached, and the
// key tester's two buttons answer, the rule's window opening in simulation
// as it does for a real keyboard.

namespace orvane::e2e {
namespace {

class AccessDenied : public OnScreen {
 protected:
  AccessDenied() { scenario = "denied"; }

  // Pixels in the warning colour once the note and the failed values show
  // the message, and in the success colour for the card's dot and the
  // badge: each well below what the screen shows, well above what a single
  // symbol or dot would give.
  static constexpr int kRefusedReadPixels = 1500;
  static constexpr int kAttachedPixels = 40;

  // The main window on the keyboard's overview, in focus. (The tool cannot
  // tell when the program is up: it is refused the keyboard too.)
  std::string openTheOverview(std::unique_ptr<ChildProcess>& application) {
    application = launch();
    std::optional<std::string> main;
    EXPECT_TRUE(eventually([&] { return (main = visibleMainWindow()).has_value(); }, 20s))
        << application->errorOutput();
    if (!main) return {};
    EXPECT_TRUE(titleBecomes(*main, "概览 — ")) << title(*main);
    focus(*main);
    return *main;
  }

  std::optional<std::string> accessWindow() const {
    const ProgramRun found =
        run({"xdotool", "search", "--onlyvisible", "--name", "^允许访问 ORVANE 键盘$"});
    if (found.status != 0 || found.output.empty()) return std::nullopt;
    return found.output.substr(0, found.output.find('\n'));
  }

  // The overview, the key tester before and after "请求权限", and the
  // window "查看 udev 规则" opens, taken as "<prefix>-…".
  void walkThrough(const std::string& prefix, const QColor& success, const QColor& warning,
                   std::optional<QColor> background = std::nullopt) {
    std::unique_ptr<ChildProcess> application;
    const std::string main = openTheOverview(application);
    ASSERT_FALSE(main.empty());
    if (background) {
      // The desktop's appearance is in once much of the window is its page
      // background.
      EXPECT_TRUE(eventually(
          [&] {
            const QImage shown = screenshot(prefix + "-overview", main);
            return pixelsNear(shown, *background, 2) > shown.width() * shown.height() / 8;
          },
          10s));
    }

    // Once the read has been refused, its reason stands in the note and in
    // each tile and row it left unread, in the warning colour; the device
    // card's dot and the header's badge still show the keyboard attached.
    QImage overview;
    EXPECT_TRUE(eventually(
        [&] {
          overview = screenshot(prefix + "-overview", main);
          return pixelsNear(overview, warning, 24) > kRefusedReadPixels;
        },
        10s))
        << "the refused read is not shown";
    EXPECT_GE(pixelsNear(overview, success, 24), kAttachedPixels)
        << "the attached keyboard is not shown connected";

    // The sidebar's rows follow the overview's in the focus chain.
    keys({"Tab", "Tab", "space"});
    ASSERT_TRUE(titleBecomes(main, "按键测试 — ")) << title(main);
    screenshot(prefix + "-key-test", main);
    // Past the remaining rows and the toolbar: "请求权限", then
    // "查看 udev 规则".
    keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
    const Geometry page = geometry(main);
    const std::string before = grab(home / "before.png", page);
    keys({"space"});
    // The answer shows in the prompt.
    EXPECT_TRUE(eventually([&] { return grab(home / "after.png", page) != before; }, 10s))
        << "the request gave no answer";
    screenshot(prefix + "-key-test-requested", main);
    ASSERT_FALSE(accessWindow().has_value());
    keys({"Tab", "space"});
    std::optional<std::string> guidance;
    ASSERT_TRUE(eventually([&] { return (guidance = accessWindow()).has_value(); }, 10s))
        << "查看 udev 规则 opened no window";
    screenshot(prefix + "-access-settings", *guidance);
    EXPECT_EQ(sendTerm(*application), 0) << application->errorOutput();
  }
};

TEST_F(AccessDenied, TheOverviewGivesTheReasonAndTheKeyTesterLeadsToTheRule) {
  walkThrough("e2e-denied", QColor(0x16, 0xA3, 0x4A), QColor(0xC2, 0x41, 0x0C));
}

TEST_F(AccessDenied, TheSameInTheDarkAppearance) {
  auto portal = startPortal(1);
  walkThrough("e2e-dark-denied", QColor(0x4A, 0xDE, 0x80), QColor(0xFB, 0xBF, 0x24),
              QColor(0x1B, 0x1A, 0x19));
}

}  // namespace
}  // namespace orvane::e2e
