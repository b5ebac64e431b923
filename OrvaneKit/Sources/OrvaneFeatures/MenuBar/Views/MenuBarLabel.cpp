#include "OrvaneFeatures/MenuBar/Views/MenuBarLabel.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include "OrvaneFeatures/DesignSystem/Views/KeycapGlyph.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace {

// The keycap's share of the height, and the text's.
constexpr double kGlyphShare = 0.86;
constexpr double kTextShare = 0.62;
constexpr double kTextGap = 3;

QFont textFont(int height) {
  QFont font = systemFont(height * kTextShare, QFont::DemiBold);
  // Digits of one width, where the font has them.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

MenuBarLabel::MenuBarLabel(Store store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {
  label_ = store_->state().label;
  showsBattery_ = store_->state().showsBatteryInLabel.value();
  observation_ = store_->observe([this] { update(); });
  // The setting changes without an action of the feature; its observers may
  // be called on another thread.
  settingObservation_ = store_->state().showsBatteryInLabel.observe([this](bool) {
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
  });
}

void MenuBarLabel::update() {
  if (!store_->isPresent()) return;
  const auto& state = store_->state();
  const bool shows = state.showsBatteryInLabel.value();
  if (state.label == label_ && shows == showsBattery_) return;
  label_ = state.label;
  showsBattery_ = shows;
  Q_EMIT changed();
}

QIcon MenuBarLabel::icon() const {
  const QColor color =
      foreground_.isValid() ? foreground_ : QGuiApplication::palette().color(QPalette::WindowText);
  QIcon icon;
  for (const int height : {16, 22, 24, 32, 48}) {
    icon.addPixmap(QPixmap::fromImage(image(label_, showsBattery_, height, color)));
  }
  return icon;
}

QString MenuBarLabel::toolTip() const {
  return QString::fromUtf8(kAccessibleName) + QStringLiteral(" · ") + accessibleValue();
}

QString MenuBarLabel::accessibleValue() const { return qText(label_.accessibilityValue); }

bool MenuBarLabel::showsBatteryText() const {
  return showsBattery_ && label_.batteryText.has_value();
}

void MenuBarLabel::setForeground(const QColor& color) {
  if (color == foreground_) return;
  foreground_ = color;
  Q_EMIT changed();
}

QImage MenuBarLabel::image(const MenuBarFeature::Label& label, bool showsBattery, int height,
                           const QColor& color, double devicePixelRatio) {
  const bool withText = showsBattery && label.batteryText.has_value();
  const QFont font = textFont(height);
  const QFontMetricsF metrics(font);
  const double textWidth = withText ? metrics.horizontalAdvance(QStringLiteral("100%")) : 0;
  const double width = height + (withText ? kTextGap + textWidth : 0);

  QImage image(QSizeF(width * devicePixelRatio, height * devicePixelRatio).toSize(),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  const double side = height * kGlyphShare;
  const QPointF origin((height - side) / 2, (height - side) / 2);
  if (label.isConnected) {
    KeycapGlyph::draw(painter, origin, side, true, color);
  } else {
    // Outlined and faded: nothing to configure.
    QColor faded = color;
    faded.setAlphaF(0.7f);
    KeycapGlyph::draw(painter, origin, side, false, faded);
  }
  if (withText) {
    painter.setFont(font);
    painter.setPen(color);
    const QRectF area(height + kTextGap, 0, textWidth, height);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, qText(*label.batteryText));
  }
  return image;
}

}  // namespace orvane

#include "moc_MenuBarLabel.cpp"
