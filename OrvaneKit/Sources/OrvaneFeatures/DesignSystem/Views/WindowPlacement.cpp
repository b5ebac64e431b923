#include "OrvaneFeatures/DesignSystem/Views/WindowPlacement.hpp"

#include <algorithm>

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace orvane {
namespace {

// The window manager's frame around `window`; none before it has framed
// the window, or without one.
QMargins frameOf(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

void place(QWidget& window, QSize size, QMargins frame) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  const QRect content =
      openingGeometry(size, window.minimumSize(), frame, screen->availableGeometry());
  window.resize(content.size());
  // A top-level widget's position is its frame's.
  window.move(content.topLeft() - QPoint(frame.left(), frame.top()));
}

// Fits a window once more when its frame comes: on the first move or resize
// after the window manager has framed it (Qt learns the frame then). Ends
// with that, or when the window is hidden first.
class FrameWatch final : public QObject {
 public:
  FrameWatch(QWidget& window, QSize size, QMargins placedWith)
      : QObject(&window), window_(&window), size_(size), placedWith_(placedWith) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide) {
      finish();
    } else if ((type == QEvent::Move || type == QEvent::Resize) && window_->isVisible() &&
               frameOf(*window_) != placedWith_) {
      QWidget& window = *window_;
      finish();
      place(window, size_, frameOf(window));
    }
    return false;
  }

 private:
  void finish() {
    window_->removeEventFilter(this);
    window_ = nullptr;
    deleteLater();
  }

  QPointer<QWidget> window_;
  QSize size_;
  QMargins placedWith_;
};

}  // namespace

QRect openingGeometry(QSize size, QSize minimum, QMargins frame, QRect available) {
  const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  const QSize content = size.boundedTo(available.size() - frameSize).expandedTo(minimum);
  QRect outer(QPoint(), content + frameSize);
  outer.moveCenter(available.center());
  if (outer.width() > available.width()) outer.moveLeft(available.left());
  if (outer.height() > available.height()) outer.moveTop(available.top());
  return outer.marginsRemoved(frame);
}

QRect refittedGeometry(QRect content, int wanted, int minimum, QMargins frame, QRect available) {
  QRect outer = content.marginsAdded(frame);
  const int frameHeight = frame.top() + frame.bottom();
  const int room = available.bottom() + 1 - outer.top() - frameHeight;
  outer.setHeight(std::max(std::min(wanted, room), std::min(minimum, wanted)) + frameHeight);
  if (outer.bottom() > available.bottom()) {
    outer.moveTop(
        std::min(outer.top(), std::max(available.top(), available.bottom() + 1 - outer.height())));
  }
  return outer.marginsRemoved(frame);
}

void placeOnOpening(QWidget& window, QSize size) {
  const QMargins frame = frameOf(window);
  place(window, size, frame);
  new FrameWatch(window, size, frame);
}

}  // namespace orvane
