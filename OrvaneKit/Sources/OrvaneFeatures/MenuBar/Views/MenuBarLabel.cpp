#include "OrvaneFeatures/MenuBar/Views/MenuBarLabel.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "OrvaneFeatures/DesignSystem/Views/KeycapGlyph.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace {

// From this side up the level is written as a number; below it, a bar
// (digits of a 32-pixel icon would be a few points high on a dense screen).
constexpr int kDigitsFrom = 40;

// The badge of a connected keyboard: brand reds that stand at least 3:1
// against a near-white panel and a dark grey one alike.
constexpr QRgb kBrandTop = 0xF43F62;
constexpr QRgb kBrandBottom = 0xE42A50;
// Without a keyboard: a grey of the same lightness (the outlined keycap tells
// it apart where colours do not).
constexpr QRgb kIdleTop = 0x8C8680;
constexpr QRgb kIdleBottom = 0x7C7670;
// The level bar of a battery at 19 % and below.
constexpr QRgb kLowLevel = 0xFFD166;

// The keycap's extent on the glyph's 18-unit grid, top and bottom.
constexpr double kGlyphTop = 1.85;
constexpr double kGlyphBottom = 15.4;

// No battery level to draw.
constexpr int kNoLevel = -1;

// "85%" -> 85; kNoLevel for a text that does not start with a level.
int levelOf(const std::optional<std::string>& text) {
  int level = 0;
  if (!text) return kNoLevel;
  const char* end = text->data() + text->size();
  const auto [rest, error] = std::from_chars(text->data(), end, level);
  if (error != std::errc() || rest == text->data()) return kNoLevel;
  return std::clamp(level, 0, 100);
}

// The keycap in white, as large as `side` allows, centred in `area`.
void drawKeycap(QPainter& painter, const QRectF& area, double side, bool filled) {
  const double extent = kGlyphBottom - kGlyphTop;
  side = std::min({side, area.width(), area.height() * 18.0 / extent});
  const QPointF origin(area.center().x() - side / 2,
                       area.center().y() - (kGlyphTop + extent / 2) * side / 18.0);
  KeycapGlyph::draw(painter, origin, side, filled, Qt::white, 1.4);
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
  QIcon icon;
  for (const int side : {16, 22, 24, 32, 48}) {
    icon.addPixmap(QPixmap::fromImage(image(label_, showsBattery_, side)));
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

QImage MenuBarLabel::image(const MenuBarFeature::Label& label, bool showsBattery, int side,
                           double devicePixelRatio) {
  const int level = showsBattery ? levelOf(label.batteryText) : kNoLevel;

  QImage image(QSizeF(side * devicePixelRatio, side * devicePixelRatio).toSize(),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(Qt::NoPen);

  // The rim, then the badge inside it.
  const double margin = side * 0.02;
  const double rim = std::max(0.75, side / 22.0);
  const double radius = side * 0.24;
  const QRectF outer(margin, margin, side - 2 * margin, side - 2 * margin);
  painter.setBrush(QColor(255, 255, 255, 200));
  painter.drawRoundedRect(outer, radius, radius);
  const QRectF badge = outer.adjusted(rim, rim, -rim, -rim);
  QLinearGradient fill(badge.topLeft(), badge.bottomLeft());
  fill.setColorAt(0, QColor::fromRgb(label.isConnected ? kBrandTop : kIdleTop));
  fill.setColorAt(1, QColor::fromRgb(label.isConnected ? kBrandBottom : kIdleBottom));
  painter.setBrush(fill);
  painter.drawRoundedRect(badge, radius - rim, radius - rim);

  const double pad = side * 0.1;
  QRectF glyphArea = badge.adjusted(pad, pad, -pad, -pad);
  if (level != kNoLevel && side >= kDigitsFrom) {
    // The number under the keycap, "100" still within the badge.
    const QFont font = systemFont(side * 0.3, QFont::Bold);
    const QString digits = QString::number(level);
    const QRectF inked = QFontMetricsF(font).tightBoundingRect(digits);
    const double baseline = badge.bottom() - pad * 1.2;
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(badge.center().x() - inked.left() - inked.width() / 2, baseline),
                     digits);
    painter.setPen(Qt::NoPen);
    glyphArea.setBottom(baseline + inked.top() - pad * 0.6);
  } else if (level != kNoLevel) {
    // A bar as wide as the badge allows, filled to the level.
    const double thickness = std::max(2.0, side * 0.13);
    const QRectF track(badge.left() + pad * 1.2, badge.bottom() - pad - thickness,
                       badge.width() - pad * 2.4, thickness);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawRoundedRect(track, thickness / 2, thickness / 2);
    QRectF filled = track;
    filled.setWidth(std::max(level > 0 ? thickness : 0.0, track.width() * level / 100.0));
    painter.setBrush(level <= 19 ? QColor::fromRgb(kLowLevel) : QColor(Qt::white));
    painter.drawRoundedRect(filled, thickness / 2, thickness / 2);
    glyphArea.setBottom(track.top() - pad * 0.5);
  }
  drawKeycap(painter, glyphArea, side * 0.7, label.isConnected);
  return image;
}
}  // namespace orvane

#include "moc_MenuBarLabel.cpp"
