#pragma once

#include <functional>

#include <QObject>

class QWidget;

namespace orvane {

// Tells a screen when it comes on screen and when it leaves it for good, so
// that it starts its work (its `task`) and ends it at the right moments:
// appeared on the first show; left on a hide that the program made (a closed
// window, a page swapped out), never on minimising; and again appeared on the
// next show after that. A view that is destroyed while on screen calls
// leave() from its own destructor.
class ScreenPresence : public QObject {
  Q_OBJECT

 public:
  ScreenPresence(QWidget* view, std::function<void()> appeared,
                 std::function<void()> disappeared);

  bool isOnScreen() const { return onScreen_; }
  // Leaves the screen now, when on it: calls `disappeared` once.
  void leave();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> appeared_;
  std::function<void()> disappeared_;
  bool onScreen_ = false;
};

}  // namespace orvane
