/*
 * Paints a rounded card with a soft shadow behind a vertical content layout. One point is kept
 * free at the bottom for the shadow. paintCard draws two shadow layers, the surface fill and a
 * hairline border, and restores the painter afterwards. The padding is applied as layout margins,
 * plus the shadow point at the bottom.
 */
#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

namespace {

// The shadow falls one point below the shape; the widget keeps that point free.
constexpr int kShadowSpace = 1;

}  // namespace

CardBackground::CardBackground(double radius, std::optional<double> padding, QWidget* parent)
    : QWidget(parent), radius_(radius), padding_(padding), content_(new QVBoxLayout(this)) {
  // The card takes any width it is offered but keeps its preferred height.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  content_->setSpacing(0);
  content_->setAlignment(Qt::AlignTop);
  applyPadding();
}

void CardBackground::addContent(QWidget* widget) { content_->addWidget(widget); }

void CardBackground::setPadding(std::optional<double> padding) {
  padding_ = padding;
  applyPadding();
}

void CardBackground::applyPadding() {
  const int inset = qRound(padding_.value_or(0));
  // No padding gives zero margins, but the bottom margin still adds kShadowSpace, so content never
  // covers the shadow.
  content_->setContentsMargins(inset, inset, inset, inset + kShadowSpace);
}

void CardBackground::paintCard(QPainter& painter, const QRectF& rect, double radius,
                               const QWidget* widget, double shadowOpacity) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // A soft one-point shadow: two faint layers below the shape.
  const double radiusLimit = qMin(radius, qMin(rect.width(), rect.height()) / 2);
  // The radius is capped at half the shorter side (radius 14 on a 20-high rectangle gives 10). The
  // first layer is the shape moved down one point.
  painter.setBrush(QColor(0, 0, 0, qRound(255 * shadowOpacity)));
  painter.drawRoundedRect(rect.translated(0, 1), radiusLimit, radiusLimit);
  painter.setBrush(QColor(0, 0, 0, qRound(255 * shadowOpacity * 0.5)));
  // The second layer is half as dark, half a point wider on each side and 1.5 points taller, which
  // softens the edge.
  painter.drawRoundedRect(rect.adjusted(-0.5, 0, 0.5, 1.5), radiusLimit + 0.5, radiusLimit + 0.5);

  // The surface is drawn last of the fills, so only the shadow's lower edge shows.
  painter.setBrush(qColor(Theme::surface, widget));
  painter.drawRoundedRect(rect, radiusLimit, radiusLimit);
  // A hairline inside the edge.
  QPen border(qColor(Theme::border, widget), 0.5);
  border.setJoinStyle(Qt::MiterJoin);
  painter.setPen(border);
  painter.setBrush(Qt::NoBrush);
  // Insetting by 0.25 with a 0.5 pen keeps the hairline within the fill's edge.
  painter.drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radiusLimit - 0.25,
                          radiusLimit - 0.25);
  painter.restore();
}

void CardBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The painted rectangle stops kShadowSpace above the bottom, which leaves room for the shadow
  // that paintCard draws below it.
  paintCard(painter, QRectF(rect()).adjusted(0, 0, 0, -kShadowSpace), radius_, this);
}

}  // namespace orvane

#include "moc_CardBackground.cpp"
