#pragma once

#include <functional>

#include <QObject>

#include "OrvaneFeatures/Support/TaskHandle.hpp"

class QWidget;

namespace orvane {

// Starts a screen's work when it comes on screen and ends it when the screen
// leaves for good: on the first show it calls `appeared` (which sends the
// feature's `task` and returns its handle); on a hide that the program made
// (a closed window, a page swapped out), never on minimising, it cancels
// that handle and calls `disappeared` (which tells the feature); the next
// show starts over. A view destroyed while on screen calls leave() from its
// own destructor.
class ScreenPresence : public QObject {
  Q_OBJECT

 public:
  ScreenPresence(QWidget* view, std::function<TaskHandle()> appeared,
                 std::function<void()> disappeared);

  bool isOnScreen() const { return onScreen_; }
  // Leaves the screen now, when on it.
  void leave();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<TaskHandle()> appeared_;
  std::function<void()> disappeared_;
  TaskHandle task_;
  bool onScreen_ = false;
};

}  // namespace orvane
