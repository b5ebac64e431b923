/*
 * Draws one sidebar row as a button: an icon and a title, plus an optional badge, over a rounded
 * fill. The fill is the brand colour when selected, a neutral shade when hovered or pressed, and a
 * focus ring is drawn along the edge. `applyColors` picks the text and icon colours from the
 * enabled and selected states. It runs again whenever the selection, enabled state or palette
 * changes, and the hover events repaint the row.
 */
#include "OrvaneFeatures/App/Views/SidebarRow.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

// Both size hints use this fixed height; only the width comes from the layout.
constexpr int kRowHeight = 30;
constexpr double kRowRadius = 6;

}  // namespace

SidebarRow::SidebarRow(std::string_view title, std::string_view symbol, ViewColor symbolColor,
                       QWidget* parent)
    : KeyboardFocus<QAbstractButton>(parent),
      icon_(new SymbolView(symbol, 16, symbolColor, this)),
      title_(new ThemeLabel(qText(title), TextStyle::body, ViewColor::primary(), this)),
      symbolColor_(symbolColor) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(qText(title));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A button's parts would draw in the button text colour; the row's texts
  // take their own colours from the window's.
  setBackgroundRole(QPalette::Window);
  setForegroundRole(QPalette::WindowText);
  // The row takes every click; its parts only draw.
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->setSpacing(8);
  layout->addWidget(icon_, 0, Qt::AlignVCenter);
  layout->addWidget(title_, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  applyColors();
}

void SidebarRow::setSelected(bool selected) {
  // Setting the same value does nothing, so no repaint.
  if (selected == selected_) return;
  selected_ = selected;
  setAccessibleDescription(selected ? QStringLiteral("已选择") : QString());
  applyColors();
  update();
}

void SidebarRow::setBadge(const std::optional<std::string>& text) {
  // Passing no text removes the badge; deleting the widget also takes it out of the layout.
  if (!text) {
    if (badge_ != nullptr) {
      delete badge_;
      badge_ = nullptr;
    }
    return;
  }
  if (badge_ == nullptr) {
    // Made on the first text; later calls only change its text.
    badge_ = new Badge(*text, Badge::Tone::warning, std::nullopt, this);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(badge_);
    // The layout made in the constructor is a `QHBoxLayout`, so the cast holds.
    static_cast<QHBoxLayout*>(layout())->setAlignment(badge_, Qt::AlignVCenter);
  } else {
    badge_->setText(*text);
  }
}

QSize SidebarRow::sizeHint() const { return {layout()->sizeHint().width(), kRowHeight}; }

QSize SidebarRow::minimumSizeHint() const { return {layout()->minimumSize().width(), kRowHeight}; }

void SidebarRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The ring runs along the row's edge, and the fill keeps clear of it by
  // the ring's gap: on the selected row the accent ring would otherwise
  // merge with the brand fill, the same red in light.
  const bool ring = showsFocusRing();
  const double inset = ring ? kFocusRingRoom : 0.5;
  // Corners that follow the ring's.
  const double radius = ring ? kRowRadius - kFocusRingRoom : kRowRadius;
  QPainterPath fill;
  fill.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
  // Selection wins over hover and press, and a disabled row gets no fill, even if it is selected.
  if (selected_ && isEnabled()) {
    painter.fillPath(fill, qColor(ViewColor(Theme::brand), this));
  } else if (isEnabled() && (underMouse() || isDown())) {
    // Pressed draws the neutral fill at full strength, hovering at 0.7.
    painter.fillPath(fill, qColor(ViewColor(Theme::neutralFill, isDown() ? 1.0 : 0.7), this));
  }
  painter.end();
  // The ring's radius is the row's radius less half the stroke width, so the stroke's outer edge
  // follows the row's corners.
  paintFocusRingAlongEdge(kRowRadius - kFocusRingWidth / 2);
}

void SidebarRow::changeEvent(QEvent* event) {
  KeyboardFocus<QAbstractButton>::changeEvent(event);
  // Disabling a row turns its icon and title tertiary; a palette change resolves the colours
  // again.
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
    applyColors();
  }
}

void SidebarRow::enterEvent(QEnterEvent* event) {
  KeyboardFocus<QAbstractButton>::enterEvent(event);
  update();
}

void SidebarRow::leaveEvent(QEvent* event) {
  KeyboardFocus<QAbstractButton>::leaveEvent(event);
  update();
}

void SidebarRow::applyColors() {
  // The order matters: disabled beats selected, in line with `paintEvent`, which draws no brand
  // fill on a disabled row.
  if (!isEnabled()) {
    icon_->setColor(ViewColor::tertiary());
    title_->setColor(ViewColor::tertiary());
  } else if (selected_) {
    icon_->setColor(ViewColor::white());
    title_->setColor(ViewColor::white());
  } else {
    icon_->setColor(symbolColor_);
    title_->setColor(ViewColor::primary());
  }
}

}  // namespace orvane

#include "moc_SidebarRow.cpp"
