#pragma once

#include <QFocusEvent>
#include <QPen>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

// Whether `widget` got the focus from the user's keyboard: a Tab, Backtab or
// shortcut that the user pressed in its window since the last mouse press
// there. A focus that Qt hands on by itself (the focused widget was hidden or
// disabled, which Qt reports as a Tab) does not count, and neither does a
// click or a newly shown window.
bool focusCameFromKeyboard(const QWidget& widget, Qt::FocusReason reason);

// A control that shows a focus ring only when the keyboard brought the focus
// to it: a mouse user never sees a ring, and a row that only inherited the
// focus of a page that went away shows none; a keyboard user always does.
template <class Base>
class KeyboardFocus : public Base {
 public:
  using Base::Base;

  // Until the next mouse press in its window, which ends the keyboard's turn.
  bool showsFocusRing() const {
    return fromKeyboard_ && this->hasFocus() &&
           this->window()->testAttribute(Qt::WA_KeyboardFocusChange);
  }

 protected:
  // The ring's pen: the accent colour, half transparent.
  QPen focusRingPen(double width = 2) const {
    QColor ring = qColor(Theme::accent, appearance(this));
    ring.setAlphaF(0.5f);
    return QPen(ring, width);
  }

  void focusInEvent(QFocusEvent* event) override {
    fromKeyboard_ = focusCameFromKeyboard(*this, event->reason());
    Base::focusInEvent(event);
  }

  void focusOutEvent(QFocusEvent* event) override {
    fromKeyboard_ = false;
    Base::focusOutEvent(event);
  }

 private:
  bool fromKeyboard_ = false;
};

}  // namespace orvane
