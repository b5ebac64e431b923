#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"

#include <QApplication>
#include <QPalette>
#include <QVariant>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

void installApplicationLook(Appearance appearance) {
  // The style and the font once; later calls only switch the palette.
  constexpr const char* kStyled = "orvane.applicationLook";
  if (!qApp->property(kStyled).toBool()) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    installApplicationFont();
    qApp->setProperty(kStyled, true);
  }
  QApplication::setPalette(themePalette(appearance));
}

}  // namespace orvane
