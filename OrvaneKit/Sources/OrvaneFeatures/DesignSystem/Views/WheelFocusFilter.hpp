#pragma once

#include <QObject>

class QEvent;

namespace orvane {

// Keeps the mouse wheel from changing what the user has not chosen to
// change: a slider (not a scroll bar), spin box or combo box takes the wheel
// only while it has the focus. Over an unfocused one the wheel goes on to
// what encloses it, so that a page scrolls past its controls instead of
// changing each one it passes over.
//
// Such controls also no longer take the focus from the wheel (Qt's
// WheelFocus, which combo and spin boxes have by default): the turn that
// focused one would change it too. A click or the keyboard focuses them.
//
// Installed once on the application by installApplicationLook, for every
// window; it sees each widget as it is first polished and each wheel event.
class WheelFocusFilter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orvane
