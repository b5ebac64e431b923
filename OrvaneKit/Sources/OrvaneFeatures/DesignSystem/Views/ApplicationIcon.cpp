/*
 * Returns a widget showing the application's window icon at size by size, or a keycap IconTile on
 * the brand colour when no window icon is set.
 */
#include "OrvaneFeatures/DesignSystem/Views/ApplicationIcon.hpp"

#include <QApplication>
#include <QIcon>
#include <QLabel>

#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"

namespace orvane {

QWidget* applicationIcon(int size, QWidget* parent) {
  const QIcon icon = QApplication::windowIcon();
  QWidget* shown = nullptr;
  if (icon.isNull()) {
    shown = new IconTile("keyboard", ViewColor::white(), ViewColor(Theme::brand), size, parent);
  } else {
    auto* label = new QLabel(parent);
    label->setPixmap(icon.pixmap(size, size));
    label->setFixedSize(size, size);
    shown = label;
  }
  // The empty accessible name leaves the icon as decoration for assistive technology, whichever
  // widget was built.
  shown->setAccessibleName(QString());
  return shown;
}

}  // namespace orvane
