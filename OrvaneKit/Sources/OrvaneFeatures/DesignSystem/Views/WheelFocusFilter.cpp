#include "OrvaneFeatures/DesignSystem/Views/WheelFocusFilter.hpp"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace orvane {
namespace {

// Whether the wheel changes `widget`'s value; a scroll bar's value is the
// scrolling itself.
bool changesValueOnWheel(const QWidget& widget) {
  if (qobject_cast<const QScrollBar*>(&widget)) return false;
  return qobject_cast<const QAbstractSlider*>(&widget) ||
         qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QComboBox*>(&widget);
}

}  // namespace

bool WheelFocusFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !changesValueOnWheel(*widget)) return false;
  if (event->type() == QEvent::Polish) {
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
      widget->setFocusPolicy(Qt::StrongFocus);
    }
    return false;
  }
  if (widget->hasFocus()) return false;
  // Handled here but not taken: the application hands a wheel that no one
  // accepted on to the widget's parent, and so on up to the page.
  event->ignore();
  return true;
}

}  // namespace orvane

#include "moc_WheelFocusFilter.cpp"
