/*
 * Filters the view's show and hide events. A show while off screen starts the feature's task and
 * keeps its handle. A hide the program made goes through leave(), which cancels that handle and
 * reports the departure.
 */
#include "OrvaneFeatures/Support/Qt/ScreenPresence.hpp"

#include <utility>

#include <QEvent>
#include <QWidget>

namespace orvane {

ScreenPresence::ScreenPresence(QWidget* view, std::function<TaskHandle()> appeared,
                               std::function<void()> disappeared)
    : QObject(view), appeared_(std::move(appeared)), disappeared_(std::move(disappeared)) {
  view->installEventFilter(this);
}

void ScreenPresence::leave() {
  if (!onScreen_) return;
  onScreen_ = false;
  // This leaves task_ empty, so it holds no handle while off screen.
  std::exchange(task_, TaskHandle{}).cancel();
  if (disappeared_) disappeared_();
}

bool ScreenPresence::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && !onScreen_) {
    onScreen_ = true;
    if (appeared_) task_ = appeared_();
  } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
    // A spontaneous hide is the window system's (minimised): the screen
    // stays where it is.
    leave();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orvane
