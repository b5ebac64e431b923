#pragma once

#include <QFocusEvent>
#include <QPainter>
#include <QPen>
#include <QShowEvent>
#include <QSize>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

class QScrollArea;

namespace orvane {

// Whether `widget` got the focus from the user's keyboard: a Tab, Backtab or
// shortcut that the user pressed in its window since the last mouse press
// there. A focus that Qt hands on by itself (the focused widget was hidden or
// disabled, which Qt reports as a Tab) does not count, and neither does a
// click or a newly shown window.
bool focusCameFromKeyboard(const QWidget& widget, Qt::FocusReason reason);

// For a window's content, from its showEvent: the window opens with the
// focus on `content` itself, which takes no keys, rather than on its first
// control, which Qt would focus without showing it (the arrow keys or Space
// would then change a control the user cannot see chosen). The first Tab
// goes to the first control, and shows it. A window that only comes back
// from being minimised keeps its focus.
void focusNoControlOnOpening(QWidget& content, const QShowEvent& event);

// Makes `area` no stop of Tab of its own, where the focus would show
// nowhere and the arrow keys would scroll it, and scrolls every control
// that the keyboard brings the focus to into view, also when the focus
// comes from outside the area (QScrollArea does so only for Tab within it):
// the first control from above, the last one back from below.
void scrollKeyboardFocusIntoView(QScrollArea& area);

// The keyboard focus ring: a band of the accent colour this wide, drawn
// outside a control's shape with a gap between the two, so that it stands
// out also around a control filled in the accent colour. A control that
// draws its ring outside its shape keeps this much room around it within
// its own bounds (what lies outside a widget is never drawn).
inline constexpr double kFocusRingWidth = 2;
inline constexpr double kFocusRingGap = 1;
inline constexpr int kFocusRingRoom = 3;
static_assert(kFocusRingRoom == kFocusRingGap + kFocusRingWidth);

// The size of a control whose shape is `shape`, with that room all round.
constexpr QSize withFocusRingRoom(QSize shape) {
  return shape + QSize(2 * kFocusRingRoom, 2 * kFocusRingRoom);
}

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
  // The ring's pen: the accent colour, solid (a translucent one all but
  // vanished on the theme's pale surfaces and on controls in the accent).
  QPen focusRingPen(double width = kFocusRingWidth) const {
    return QPen(qColor(Theme::accent, appearance(this)), width);
  }

  // For a control that fills its bounds, with no room around it: the ring
  // along its inner edge, over the style's outline, with corners of
  // `radius`, while it shows (showsFocusRing).
  void paintFocusRingAlongEdge(double radius) {
    if (!showsFocusRing()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double band = kFocusRingWidth / 2;
    painter.setPen(focusRingPen());
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(this->rect()).adjusted(band, band, -band, -band), radius,
                            radius);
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
