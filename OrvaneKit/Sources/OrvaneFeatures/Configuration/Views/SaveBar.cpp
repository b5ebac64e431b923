/*
 * Draws a floating capsule that shows how many edits are waiting to be written, or that a write is
 * running, with discard and save buttons. setPresentation ignores an unchanged presentation and
 * shows the bar only while edits exist or a save runs. It enables the save button and the Ctrl+S
 * shortcut together. The widget paints its own capsule inside margins that leave room for the
 * shadow around it.
 */
#include "OrvaneFeatures/Configuration/Views/SaveBar.hpp"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {
namespace {

// Around the capsule: the room its shadow falls into.
constexpr int kMarginSide = 24;
constexpr int kMarginTop = 8;
// The bottom margin is larger than the top because paintEvent shifts the shadow layers 4 pixels
// downward.
constexpr int kMarginBottom = 16;

}  // namespace

SaveBar::SaveBar(QWidget* parent)
    : QWidget(parent),
      icon_(new SymbolView("pencil.circle.fill", pixelSize(TextStyle::title3),
                           ViewColor(Theme::warning), this)),
      status_(new ThemeLabel(QString(), TextStyle::body, ViewColor::primary(), this)),
      discard_(new ThemeButton("放弃修改", ThemeButton::Style::bordered, this)),
      save_(new ThemeButton("写入键盘", ThemeButton::Style::prominent, this)) {
  status_->setObjectName(QStringLiteral("savebar.status"));
  discard_->setObjectName(QStringLiteral("savebar.discard"));
  save_->setObjectName(QStringLiteral("savebar.save"));
  save_->setToolTip(QStringLiteral("写入键盘（Ctrl+S）"));

  auto* layout = new QHBoxLayout(this);
  // Each margin is the shadow room plus padding inside the capsule, so the icon, text and buttons
  // sit within the painted shape.
  layout->setContentsMargins(kMarginSide + 18, kMarginTop + 9, kMarginSide + 10, kMarginBottom + 9);
  layout->setSpacing(12);
  layout->addWidget(icon_, 0, Qt::AlignVCenter);
  layout->addWidget(status_, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  layout->addWidget(discard_, 0, Qt::AlignVCenter);
  layout->addWidget(save_, 0, Qt::AlignVCenter);

  connect(discard_, &QPushButton::clicked, this, &SaveBar::discardRequested);
  connect(save_, &QPushButton::clicked, this, &SaveBar::saveRequested);
  // Its own shortcut rather than the button's, which would click it only
  // after a short animation. It works while the bar is shown in the active
  // window and writing is possible, like the button.
  shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  shortcut_->setContext(Qt::WindowShortcut);
  connect(shortcut_, &QShortcut::activated, this, &SaveBar::saveRequested);
  // The bar starts hidden and takes no room until setPresentation decides to show it.
  setVisible(false);
}

void SaveBar::setPresentation(const SaveBarPresentation& presentation) {
  if (shown_ == presentation) return;
  shown_ = presentation;
  // For example, a dirtyCount of 0 while isSaving is true keeps the bar shown, with the saving
  // text.
  setVisible(presentation.dirtyCount > 0 || presentation.isSaving);
  icon_->setSymbol(presentation.isSaving ? "arrow.triangle.2.circlepath" : "pencil.circle.fill");
  status_->setText(presentation.isSaving ? QStringLiteral("正在配置键盘…可继续编辑")
                                         : QString::number(presentation.dirtyCount) +
                                               QStringLiteral(" 项修改尚未写入键盘"));
  // Saving needs both a connection and pending edits. During a save that has no newer edits, the
  // button is disabled.
  save_->setEnabled(presentation.isConnected && presentation.hasPendingEdits);
  // The shortcut mirrors the button, so Ctrl+S can never save when the button could not.
  shortcut_->setEnabled(save_->isEnabled());
}

void SaveBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF capsule =
      QRectF(rect()).adjusted(kMarginSide, kMarginTop, -kMarginSide, -kMarginBottom);
  // A radius of half the height gives the capsule fully round ends.
  const double radius = capsule.height() / 2;
  // A soft shadow falling below the bar: layers that widen and fade.
  painter.setPen(Qt::NoPen);
  // Each of the six layers is 1.6 pixels wider than the last and shifted 4 pixels down. Their
  // alpha falls from 7 to 2, so together they build a soft shadow.
  for (int layer = 1; layer <= 6; ++layer) {
    const double spread = layer * 1.6;
    painter.setBrush(QColor(0, 0, 0, 8 - layer));
    painter.drawRoundedRect(capsule.adjusted(-spread, -spread + 4, spread, spread + 4),
                            radius + spread, radius + spread);
  }
  // The regular material: the surface, slightly translucent.
  painter.setBrush(qColor(Theme::surface, appearance(this), 0.94));
  painter.drawRoundedRect(capsule, radius, radius);
  painter.setPen(QPen(qColor(Theme::border, appearance(this)), 0.5));
  painter.setBrush(Qt::NoBrush);
  // The border is inset by a quarter pixel, half of the 0.5 pen, so the line lies just inside the
  // capsule's edge.
  painter.drawRoundedRect(capsule.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
}

}  // namespace orvane

#include "moc_SaveBar.cpp"
