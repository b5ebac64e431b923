#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace orvane {
namespace {

// Qt marks a window (Qt::WA_KeyboardFocusChange) when a key the user pressed
// moves the focus in it, and never unmarks it: a mouse press there ends the
// keyboard's turn, so that a focus Qt later hands on by itself does not pass
// for the user's.
class PointerWatch final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
      QWidget* window = static_cast<QWidget*>(watched)->window();
      if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        if (QWidget* focused = window->focusWidget()) focused->update();
      }
    }
    return false;
  }
};

// Installed once per application, when the first control takes the focus.
void watchPointer() {
  static QPointer<PointerWatch> watch;
  if (watch || QCoreApplication::instance() == nullptr) return;
  watch = new PointerWatch(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watch);
}

}  // namespace

bool focusCameFromKeyboard(const QWidget& widget, Qt::FocusReason reason) {
  watchPointer();
  const bool keyReason = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::ShortcutFocusReason;
  return keyReason && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void focusNoControlOnOpening(QWidget& content, const QShowEvent& event) {
  if (!event.spontaneous()) content.setFocus(Qt::OtherFocusReason);
}

void scrollKeyboardFocusIntoView(QScrollArea& area) {
  area.setFocusPolicy(Qt::NoFocus);
  QObject::connect(qApp, &QApplication::focusChanged, &area, [&area](QWidget*, QWidget* now) {
    if (now != nullptr && area.widget() != nullptr && area.widget()->isAncestorOf(now) &&
        now->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
      area.ensureWidgetVisible(now);
    }
  });
}

}  // namespace orvane
