/*
 * Paints a fixed 36-pixel tile, filled with Theme::neutralFill or the brand gradient, then draws
 * the keycap mark centred on it through KeycapGlyph::draw. The empty flag alone picks the fill,
 * the glyph style and the glyph colour.
 */
#include "OrvaneFeatures/DesignSystem/Views/KeycapTile.hpp"

#include <QPainter>
#include <QPainterPath>

#include "OrvaneFeatures/DesignSystem/Views/KeycapGlyph.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

namespace {

constexpr double kTileSide = 36;
constexpr double kTileRadius = 9;
constexpr double kGlyph = 22;

}  // namespace

KeycapTile::KeycapTile(QWidget* parent) : QWidget(parent) {
  // The size never follows the layout.
  setFixedSize(static_cast<int>(kTileSide), static_cast<int>(kTileSide));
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
  tile.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
  if (empty_) {
    painter.fillPath(tile, qColor(ViewColor(Theme::neutralFill), this));
  } else {
    painter.fillPath(tile, brandGradient(QRectF(rect())));
  }
  // The inset is (36 − 22) / 2 = 7, which centres the 22-pixel glyph.
  const double inset = (kTileSide - kGlyph) / 2;
  // When not empty, a filled white glyph goes on the gradient. When empty, an outlined glyph in
  // the secondary colour goes on the neutral fill.
  KeycapGlyph::draw(painter, QPointF(inset, inset), kGlyph, !empty_,
                    empty_ ? qColor(ViewColor::secondary(), this) : QColor(Qt::white));
}

}  // namespace orvane

#include "moc_KeycapTile.cpp"
