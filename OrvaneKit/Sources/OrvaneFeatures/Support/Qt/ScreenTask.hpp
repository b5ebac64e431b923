#pragma once

#include <functional>

#include <QObject>

#include "OrvaneFeatures/Support/TaskHandle.hpp"

class QWidget;

namespace orvane {

// A screen's start-up work: `start` sends the screen's task action when the
// screen is shown, and the work that action started is cancelled when the
// screen is hidden for good (taken off the page, its window closed) and when
// it is destroyed. Minimising the window hides nothing for good, and showing
// it again does not start the work anew.
//
// A screen that tells its feature when it leaves gives `ended`, called right
// after the work is cancelled on a hide for good and by end(). Such a screen
// calls end() from its own destructor, while what `ended` uses still exists.
class ScreenTask : public QObject {
 public:
  ScreenTask(QWidget* screen, std::function<TaskHandle()> start,
             std::function<void()> ended = nullptr);
  ~ScreenTask() override;

  const TaskHandle& handle() const { return handle_; }
  bool isRunning() const { return running_; }

  // Ends the work now if it runs: cancels it, then calls `ended`.
  void end();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<TaskHandle()> start_;
  std::function<void()> ended_;
  TaskHandle handle_;
  bool running_ = false;
};

}  // namespace orvane
