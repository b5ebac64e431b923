#include "OrvaneFeatures/DesignSystem/Views/KeycapTile.hpp"

#include <QPainter>
#include <QPainterPath>

#include "OrvaneFeatures/DesignSystem/Views/KeycapGlyph.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

namespace {

constexpr double kSide = 36;
constexpr double kRadius = 9;
constexpr double kGlyph = 22;

}  // namespace

KeycapTile::KeycapTile(QWidget* parent) : QWidget(parent) {
  setFixedSize(static_cast<int>(kSide), static_cast<int>(kSide));
}

void KeycapTile::setEmpty(bool empty) {
  if (empty == empty_) return;
  empty_ = empty;
  update();
}

void KeycapTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  if (empty_) {
    painter.fillPath(tile, qColor(ViewColor(Theme::neutralFill), this));
  } else {
    painter.fillPath(tile, brandGradient(QRectF(rect())));
  }
  const double inset = (kSide - kGlyph) / 2;
  KeycapGlyph::draw(painter, QPointF(inset, inset), kGlyph, !empty_,
                    empty_ ? qColor(ViewColor::secondary(), this) : QColor(Qt::white));
}

}  // namespace orvane

#include "moc_KeycapTile.cpp"
