#include "OrvaneFeatures/DesignSystem/Views/WheelFocusFilter.hpp"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

namespace orvane {
namespace {

// Set on a control while the focus it holds is one the user gave it.
constexpr const char* kChosen = "orvane.wheelChosen";

// Whether the wheel changes `widget`'s value (or its tab); a scroll bar's
// value is the scrolling itself.
bool changesValueOnWheel(const QWidget& widget) {
  if (qobject_cast<const QScrollBar*>(&widget)) return false;
  return qobject_cast<const QAbstractSlider*>(&widget) ||
         qobject_cast<const QAbstractSpinBox*>(&widget) ||
         qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QTabBar*>(&widget);
}

// A click, or a key the user pressed (not Qt handing the focus on as if Tab
// had been pressed when the focused widget went away).
bool givenByUser(const QWidget& widget, Qt::FocusReason reason) {
  return reason == Qt::MouseFocusReason || focusCameFromKeyboard(widget, reason);
}

// The focus leaves or comes back only because the window was deactivated or
// a popup (the control's own list, a menu) took it for a while: the user's
// choice stands.
bool passing(const QFocusEvent& event) {
  if (event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason) {
    return true;
  }
  // Losing it, the control sees where it went.
  const QWidget* next = QApplication::focusWidget();
  return event.lostFocus() && next != nullptr && next->window()->windowType() == Qt::Popup;
}

}  // namespace

bool WheelFocusFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Polish && type != QEvent::Wheel && type != QEvent::FocusIn &&
      type != QEvent::FocusOut && type != QEvent::Hide) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !changesValueOnWheel(*widget)) return false;
  switch (type) {
    case QEvent::Polish:
      if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
        widget->setFocusPolicy(Qt::StrongFocus);
      }
      return false;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      const auto& focus = static_cast<const QFocusEvent&>(*event);
      if (passing(focus)) return false;
      widget->setProperty(kChosen, focus.gotFocus() && givenByUser(*widget, focus.reason()));
      return false;
    }
    case QEvent::Hide:
      // Shown again, it gets its window's focus back without the user.
      widget->setProperty(kChosen, false);
      return false;
    default:
      break;
  }
  if (widget->hasFocus() && widget->property(kChosen).toBool()) return false;
  // Handled here but not taken: the application hands a wheel that no one
  // accepted on to the widget's parent, and so on up to the page.
  event->ignore();
  return true;
}

}  // namespace orvane

#include "moc_WheelFocusFilter.cpp"
