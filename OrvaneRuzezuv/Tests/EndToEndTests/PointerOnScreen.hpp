#pragma once

#include <string>
#include <utility>
#include <vector>

#include "EndToEndFixture.hpp"

namespace orvane::e2e {

// The application's windows driven with the mouse as well: clicks and wheel
// turns at points of a window's content, for what a test cannot reach with
// the keyboard. The points are those of the window at its opening size, as
// the screenshots show them.
class PointerOnScreen : public OnScreen {
 protected:
  // The pointer to (x, y) of `window`'s content, then `actions` there (as
  // xdotool takes them: "click", "1", …).
  void pointAt(const std::string& window, int x, int y, std::vector<std::string> actions) const {
    const Geometry area = geometry(window);
    pointAtScreen(area.x + x, area.y + y, std::move(actions));
  }
  // The pointer to (x, y) of the screen, wherever the windows are now, then
  // `actions` there.
  void pointAtScreen(int x, int y, std::vector<std::string> actions) const {
    actions.insert(actions.begin(), {"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    ASSERT_EQ(run(actions).status, 0);
  }
  void clickIn(const std::string& window, int x, int y) const {
    pointAt(window, x, y, {"click", "1"});
  }
  // `notches` turns of the wheel, down (towards the page's end) or up.
  void turnWheelIn(const std::string& window, int x, int y, int notches, bool down) const {
    pointAt(window, x, y,
            {"click", "--repeat", std::to_string(notches), "--delay", "80", down ? "5" : "4"});
  }
};

}  // namespace orvane::e2e
