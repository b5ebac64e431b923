#include "OrvaneFeatures/DesignSystem/Views/OneLineLabel.hpp"

#include <algorithm>
#include <climits>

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
  // The text's drawn extent may round a pixel beyond its advance: shortened
  // until that fits as well, so that no glyph is clipped at the edge.
  const QFontMetrics metrics = fontMetrics();
  const int room = std::max(contentsRect().width(), 1);
  const auto drawnWidth = [&](const QString& text) {
    return metrics.boundingRect(QRect(0, 0, room, INT_MAX / 4), Qt::TextExpandTabs, text).width();
  };
  QString shown = metrics.elidedText(full_, Qt::ElideRight, room);
  for (int width = room - 1; width > 0 && drawnWidth(shown) > room; --width) {
    shown = metrics.elidedText(full_, Qt::ElideRight, width);
  }
  QLabel::setText(shown);
}

}  // namespace orvane

#include "moc_OneLineLabel.cpp"
