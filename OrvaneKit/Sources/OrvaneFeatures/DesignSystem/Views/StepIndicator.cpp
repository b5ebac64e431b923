/*
 * Draws a row of numbered step markers with titles, joined by connector bars, from a
 * StepIndicatorModel that decides each step's state. setModel and setCurrent store the change and
 * call changed(), which renames the widget for accessibility, asks layouts to query the size again
 * and repaints. sizeHint adds up markers, titles and minimum connectors; paintEvent walks the same
 * sequence left to right and gives any extra width to the connectors, so the row ends at the
 * widget's right edge.
 */
#include "OrvaneFeatures/DesignSystem/Views/StepIndicator.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace {

constexpr double kMarker = 20;
constexpr double kMarkerSpacing = 6;
constexpr double kStepSpacing = 8;
constexpr double kMinimumConnector = 16;
constexpr double kConnectorHeight = 1.5;

// The current step's title is semibold, so its width differs from the same text in another state.
QFont titleFont(bool current) {
  return orvane::font(TextStyle::caption, current ? QFont::DemiBold : QFont::Normal);
}

}  // namespace

StepIndicator::StepIndicator(std::vector<std::string> titles, std::int64_t current, QWidget* parent)
    : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setModel(StepIndicatorModel{std::move(titles), current});
}

void StepIndicator::setModel(StepIndicatorModel model) {
  // An empty accessible name marks a model never applied, so the constructor's call runs changed()
  // even when the model equals the default one.
  if (model == model_ && !accessibleName().isEmpty()) return;
  model_ = std::move(model);
  changed();
}

void StepIndicator::setCurrent(std::int64_t current) {
  if (current == model_.current) return;
  model_.current = current;
  changed();
}

void StepIndicator::changed() {
  setAccessibleName(QString::fromStdString(model_.accessibilityLabel()));
  // Title widths depend on which step is current, so the size hint can change with the current
  // step alone.
  updateGeometry();
  update();
}

double StepIndicator::titleWidth(std::size_t index) const {
  const bool current = model_.step(index) == StepIndicatorModel::Step::current;
  return QFontMetricsF(titleFont(current))
      .horizontalAdvance(QString::fromStdString(model_.titles[index]));
}

QSize StepIndicator::sizeHint() const {
  const std::size_t count = model_.titles.size();
  double width = 0;
  for (std::size_t index = 0; index < count; ++index) {
    width += kMarker + kMarkerSpacing + titleWidth(index);
  }
  // Example: titles 40, 50 and 30 wide give 3 × 26 + 120 = 198, plus two gaps of 16 + 2 × 8, for a
  // hint of 262.
  if (count > 1) width += static_cast<double>(count - 1) * (kMinimumConnector + 2 * kStepSpacing);
  const double height = qMax(kMarker, QFontMetricsF(titleFont(true)).height());
  return {qCeil(width), qCeil(height)};
}

void StepIndicator::paintEvent(QPaintEvent*) {
  const std::size_t count = model_.titles.size();
  if (count == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The connectors share whatever width the steps leave.
  const double free = qMax(0.0, static_cast<double>(width() - sizeHint().width()));
  // With the 262 hint in a 362-wide widget, free is 100 and each of the two connectors is 16 + 50
  // = 66; a narrower widget keeps them at 16.
  const double connector =
      count > 1 ? kMinimumConnector + free / static_cast<double>(count - 1) : 0;
  const double middle = height() / 2.0;
  const QColor white(Qt::white);
  const QColor secondary = qColor(ViewColor::secondary(), this);
  const QColor primary = qColor(ViewColor::primary(), this);

  double x = 0;
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) {
      x += kStepSpacing;
      painter.setPen(Qt::NoPen);
      painter.setBrush(
          qColor(model_.isConnectorReached(index) ? Theme::success : Theme::border, this));
      painter.drawRoundedRect(QRectF(x, middle - kConnectorHeight / 2, connector, kConnectorHeight),
                              kConnectorHeight / 2, kConnectorHeight / 2);
      x += connector + kStepSpacing;
    }
    const auto step = model_.step(index);
    const QRectF marker(x, middle - kMarker / 2, kMarker, kMarker);
    painter.setPen(Qt::NoPen);
    const QString number = QString::number(index + 1);
    switch (step) {
      case StepIndicatorModel::Step::finished:
        painter.setBrush(qColor(Theme::success, this));
        painter.drawEllipse(marker);
        // The check is inset 5 on each side, leaving 10 of the 20-point marker.
        SymbolIcon::paint(painter, marker.adjusted(5, 5, -5, -5), "checkmark", white);
        break;
      case StepIndicatorModel::Step::current:
        painter.setBrush(qColor(Theme::brand, this));
        painter.drawEllipse(marker);
        painter.setPen(white);
        painter.setFont(orvane::font(TextStyle::caption2, QFont::Bold));
        painter.drawText(marker, Qt::AlignCenter, number);
        break;
      case StepIndicatorModel::Step::upcoming:
        painter.setBrush(qColor(Theme::neutralFill, this));
        painter.drawEllipse(marker);
        painter.setPen(secondary);
        painter.setFont(orvane::font(TextStyle::caption2, QFont::Bold));
        painter.drawText(marker, Qt::AlignCenter, number);
        break;
    }
    x += kMarker + kMarkerSpacing;
    const double titleSpan = titleWidth(index);
    painter.setFont(titleFont(step == StepIndicatorModel::Step::current));
    painter.setPen(step == StepIndicatorModel::Step::upcoming ? secondary : primary);
    // One spare pixel keeps a fractional title advance from being cut off by the text rectangle.
    painter.drawText(QRectF(x, 0, titleSpan + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(model_.titles[index]));
    x += titleSpan;
  }
}

}  // namespace orvane

#include "moc_StepIndicator.cpp"
