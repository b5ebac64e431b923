#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"

#include <utility>

#include <QEvent>
#include <QWidget>

namespace orvane {

ScreenTask::ScreenTask(QWidget* screen, std::function<TaskHandle()> start,
                       std::function<void()> ended)
    : QObject(screen), start_(std::move(start)), ended_(std::move(ended)) {
  screen->installEventFilter(this);
}

ScreenTask::~ScreenTask() { handle_.cancel(); }

void ScreenTask::end() {
  if (!running_) return;
  running_ = false;
  handle_.cancel();
  if (ended_) ended_();
}

bool ScreenTask::eventFilter(QObject* watched, QEvent* event) {
  // Spontaneous show and hide events come from the window system (a window
  // minimised and restored); the screen's own showing and hiding do not.
  if (event->type() == QEvent::Show && !event->spontaneous() && !running_) {
    running_ = true;
    handle_ = start_();
  } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
    end();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orvane
