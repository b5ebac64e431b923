#include "OrvaneFeatures/DesignSystem/Views/OneLineLabel.hpp"

#include <algorithm>

#include <QFontMetrics>

namespace orvane {

void OneLineLabel::setFullText(const QString& text) {
  full_ = text;
  setAccessibleName(text);
  elide();
}

QSize OneLineLabel::minimumSizeHint() const { return {0, ThemeLabel::minimumSizeHint().height()}; }

void OneLineLabel::resizeEvent(QResizeEvent* event) {
  ThemeLabel::resizeEvent(event);
  elide();
}

void OneLineLabel::elide() {
  QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(width(), 1)));
}

}  // namespace orvane

#include "moc_OneLineLabel.cpp"
