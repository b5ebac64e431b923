#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"

#include <QEvent>
#include <QWidget>

namespace orvane {

ScreenTask::ScreenTask(QWidget* screen, std::function<TaskHandle()> start)
    : QObject(screen), start_(std::move(start)) {
  screen->installEventFilter(this);
}

ScreenTask::~ScreenTask() { handle_.cancel(); }

bool ScreenTask::eventFilter(QObject* watched, QEvent* event) {
  // Spontaneous show and hide events come from the window system (a window
  // minimised and restored); the screen's own showing and hiding do not.
  if (event->type() == QEvent::Show && !event->spontaneous() && !running_) {
    running_ = true;
    handle_ = start_();
  } else if (event->type() == QEvent::Hide && !event->spontaneous() && running_) {
    running_ = false;
    handle_.cancel();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orvane
