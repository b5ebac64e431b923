#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"

#include <QApplication>
#include <QPalette>
#include <QVariant>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"
#include "OrvaneFeatures/DesignSystem/Views/WheelFocusFilter.hpp"

namespace orvane {

void installApplicationLook(Appearance appearance) {
  // The style, the font and the wheel's rule once; later calls only switch
  // the palette.
  constexpr const char* kStyled = "orvane.applicationLook";
  if (!qApp->property(kStyled).toBool()) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    installApplicationFont();
    qApp->installEventFilter(new WheelFocusFilter(qApp));
    qApp->setProperty(kStyled, true);
  }
  QApplication::setPalette(themePalette(appearance));
}

}  // namespace orvane
