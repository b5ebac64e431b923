/*
 * Paints a rounded square in the background colour and centres a SymbolIcon in the tint on it. The
 * setters only store and repaint. The side is fixed at construction, and all geometry derives from
 * it.
 */
#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"

#include <QPainter>
#include <QtMath>

#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

IconTile::IconTile(std::string_view systemImage, ViewColor tint, ViewColor background, double size,
                   QWidget* parent)
    : QWidget(parent),
      systemImage_(systemImage),
      tint_(tint),
      background_(background),
      size_(size) {
  // Fixed to the side rounded up: a size of 28.5 gives 29 × 29, and the tile is drawn 28.5 wide
  // from the top-left.
  setFixedSize(sizeHint());
  // Clicks pass through to whatever lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconTile::setSystemImage(std::string_view systemImage) {
  if (systemImage == systemImage_) return;
  systemImage_ = systemImage;
  update();
}

void IconTile::setColors(ViewColor tint, ViewColor background) {
  tint_ = tint;
  background_ = background;
  update();
}

QSize IconTile::sizeHint() const { return {qCeil(size_), qCeil(size_)}; }

void IconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(0, 0, size_, size_);
  // A size of 40 gives corners of radius 11.2.
  const double radius = size_ * 0.28;
  painter.setPen(Qt::NoPen);
  painter.setBrush(qColor(background_, this));
  painter.drawRoundedRect(tile, radius, radius);
  // A symbol drawn at font size 0.46 × size fills about 1.1 times that.
  const double side = size_ * 0.46 * 1.1;
  // With a size of 40 the symbol box is 20.24 on a side, starting at 9.88 so that it is centred on
  // (20, 20).
  SymbolIcon::paint(painter,
                    QRectF(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side),
                    systemImage_, qColor(tint_, this));
}

}  // namespace orvane

#include "moc_IconTile.cpp"
