#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include "EndToEndFixture.hpp"
#include "OrvaneTestSupport/ForeignFileLock.hpp"

// A quit while a firmware update waits for its keyboard, in the running
// program: the update counts as a write from its confirmation, so the quit
// waits for it, and it is written whole.

namespace orvane::e2e {
namespace {

// The fills of the prominent buttons (download, flash) and of a
// confirmation's destructive one.
const QColor kProminent(0xD3, 0x12, 0x3F);
const QColor kDestructive(0xDC, 0x26, 0x26);

class QuitDuringFirmwareUpdate : public OnScreen {
 protected:
  QuitDuringFirmwareUpdate() {
    // A write slow enough to watch, logged as it goes.
    scenario = "slowflash";
    extraEnvironment["ORVANE_DIAGNOSTIC_MODE"] = "standard";
  }

  // The buttons of `window` right of `left` filled with `color`: the
  // bounding boxes of its connected areas of that colour at least `width`
  // pixels wide and 16 high (not text, not a step's dot), top to bottom.
  std::vector<QRect> filledAreas(const std::string& window, QColor color, int width = 48,
                                 int left = 0) {
    const QImage image = screenshot("quit-update-" + window, window);
    const int w = image.width();
    const int h = image.height();
    std::vector<char> filled(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
      for (int x = left; x < w; ++x) {
        const QColor seen = image.pixelColor(x, y);
        filled[static_cast<std::size_t>(y) * w + x] = std::abs(seen.red() - color.red()) <= 6 &&
                                                      std::abs(seen.green() - color.green()) <= 6 &&
                                                      std::abs(seen.blue() - color.blue()) <= 6;
      }
    }
    std::vector<QRect> areas;
    std::vector<QPoint> pending;
    for (int y = 0; y < h; ++y) {
      for (int x = left; x < w; ++x) {
        if (!filled[static_cast<std::size_t>(y) * w + x]) continue;
        QRect area(x, y, 1, 1);
        pending.assign(1, QPoint(x, y));
        filled[static_cast<std::size_t>(y) * w + x] = 0;
        while (!pending.empty()) {
          const QPoint at = pending.back();
          pending.pop_back();
          area = area.united(QRect(at, QSize(1, 1)));
          for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint next = at + step;
            if (next.x() < left || next.x() >= w || next.y() < 0 || next.y() >= h) continue;
            char& mark = filled[static_cast<std::size_t>(next.y()) * w + next.x()];
            if (!mark) continue;
            mark = 0;
            pending.push_back(next);
          }
        }
        if (area.width() >= width && area.height() >= 16) areas.push_back(area);
      }
    }
    return areas;
  }

  void click(const std::string& window, const QRect& area) const {
    const QPoint centre = area.center();
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", window, std::to_string(centre.x()),
                   std::to_string(centre.y()), "click", "1"})
                  .status,
              0);
  }

  // The application's shown window whose title starts with `title`.
  std::optional<std::string> windowTitled(const std::string& title) const {
    const ProgramRun found = run({"xdotool", "search", "--onlyvisible", "--name", "^" + title});
    if (found.status != 0 || found.output.empty()) return std::nullopt;
    return found.output.substr(0, found.output.find('\n'));
  }

  // Where another process locks the keyboard: its lock file, named by its
  // vendor, product and location as the tool's status gives them.
  fs::path lockFile() const {
    std::string id = status().at("keyboard").at("id").get<std::string>();  // "046A:01E2@03100000"
    std::replace(id.begin(), id.end(), ':', '-');
    std::replace(id.begin(), id.end(), '@', '-');
    return dataDirectory() / "Locks" / (id + ".lock");
  }
};

TEST_F(QuitDuringFirmwareUpdate, AQuitWaitsForAnUpdateThatWaitsForTheKeyboard) {
  std::unique_ptr<ChildProcess> application;
  std::optional<std::string> main;
  ASSERT_NO_FATAL_FAILURE(openTheOverview(application, main));
  keys({"Tab", "Tab", "Tab", "space"});
  ASSERT_TRUE(titleBecomes(*main, "固件升级 — ")) << title(*main);

  // Download: the page's one prominent button (right of the sidebar, whose
  // selected row is filled alike); then the flash button lights up below it.
  const int page = geometry(*main).width / 4;
  std::vector<QRect> buttons;
  ASSERT_TRUE(eventually(
      [&] { return (buttons = filledAreas(*main, kProminent, 48, page)).size() == 1; }, 10s));
  click(*main, buttons.front());
  ASSERT_TRUE(eventually(
      [&] { return (buttons = filledAreas(*main, kProminent, 48, page)).size() == 2; }, 20s));
  EXPECT_EQ(status().at("keyboard").at("firmware"), "0.1.1.7");

  // Another process holds the keyboard; the update is confirmed and waits
  // for it, showing 0 %.
  testing::ForeignFileLock held(lockFile());
  click(*main, buttons.back());
  std::optional<std::string> confirmation;
  ASSERT_TRUE(
      eventually([&] { return (confirmation = windowTitled("确定升级固件")).has_value(); }, 10s));
  const std::vector<QRect> destructive = filledAreas(*confirmation, kDestructive, 24);
  ASSERT_EQ(destructive.size(), 1u);
  click(*confirmation, destructive.front());
  ASSERT_TRUE(eventually([&] { return !windowTitled("确定升级固件").has_value(); }, 10s));

  // The session ends: the program stays, says why, and has written nothing.
  application->signal(SIGTERM);
  std::optional<std::string> notice;
  ASSERT_TRUE(eventually(
      [&] {
        return (notice = windowTitled("固件写入完成后，ORVANE Ruzezuv 会自动退出")).has_value();
      },
      10s))
      << "the quit went ahead: " << application->errorOutput();
  screenshot("quit-waits-for-update", *notice);
  EXPECT_EQ(application->errorOutput().find("op=otaTransfer"), std::string::npos);

  // The keyboard is free: the update is written whole, then the program
  // ends.
  held.release();
  const std::optional<int> ended = application->waitFor(60s);
  ASSERT_TRUE(ended.has_value()) << "still running after the write";
  EXPECT_EQ(*ended, 0);
  const std::string log = application->errorOutput();
  std::istringstream lines(log);
  std::vector<std::string> transfers;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("op=otaTransfer phase=finished") != std::string::npos) transfers.push_back(line);
  }
  ASSERT_EQ(transfers.size(), 1u) << log;
  EXPECT_NE(transfers.front().find("outcome=success"), std::string::npos) << transfers.front();
}

}  // namespace
}  // namespace orvane::e2e
