#pragma once

#include <QObject>

class QEvent;

namespace orvane {

// Keeps the mouse wheel from changing what the user has not chosen to
// change: a slider (not a scroll bar), spin box, combo box or tab bar takes
// the wheel only while it holds a focus the user gave it, with a click or
// the keyboard (Tab, Backtab or a shortcut: focusCameFromKeyboard). Over any other the wheel goes
// on to what encloses it, so that a page scrolls past its controls instead of changing each one it
// passes over.
//
// The focus a window hands out by itself does not count: the first control
// of a window that opens, or the one that gets the focus back when its
// window was hidden and shown again. A control keeps the user's choice while
// only its window is inactive or a popup (its own list, a menu) is open over
// it, and loses it with the focus or when it is hidden.
//
// Such controls also no longer take the focus from the wheel (Qt's
// WheelFocus, which combo and spin boxes have by default): the turn that
// focused one would change it too.
//
// Installed once on the application by installApplicationLook, for every
// window; it sees each widget as it is first polished, and each focus
// change, hiding and wheel event.
class WheelFocusFilter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orvane
