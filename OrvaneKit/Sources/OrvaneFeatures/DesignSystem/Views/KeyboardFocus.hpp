#pragma once

#include <QFocusEvent>
#include <QPen>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

// A control that shows a focus ring only when the keyboard brought the focus
// to it (Tab, Backtab, a shortcut), not when a click or a newly shown window
// did: a mouse user never sees a ring, a keyboard user always does.
template <class Base>
class KeyboardFocus : public Base {
 public:
  using Base::Base;

 protected:
  bool showsFocusRing() const { return fromKeyboard_ && this->hasFocus(); }

  // The ring's pen: the accent colour, half transparent.
  QPen focusRingPen(double width = 2) const {
    QColor ring = qColor(Theme::accent, appearance(this));
    ring.setAlphaF(0.5f);
    return QPen(ring, width);
  }

  void focusInEvent(QFocusEvent* event) override {
    const auto reason = event->reason();
    fromKeyboard_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                    reason == Qt::ShortcutFocusReason;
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
