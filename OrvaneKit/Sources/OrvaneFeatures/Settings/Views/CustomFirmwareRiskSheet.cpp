/*
 * A modal sheet that has the user acknowledge the risks of custom firmware before enabling it. Its
 * controls do not hold state of their own. The check box, Cancel, Return, Escape and closing each
 * send an action to the store or set a binding on it. render then shows the store's
 * riskAcknowledged on the check box and enables Confirm only while it is true. A private check box
 * class draws its box, tick and focus ring in theme colours.
 */
#include "OrvaneFeatures/Settings/Views/CustomFirmwareRiskSheet.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

using SF = SettingsFeature;

// The risk lines, each shown as a bulleted, wrapped label in this order.
constexpr const char* kRisks[] = {
    "写入修改过的固件可能导致部分按键、灯光或 Fn 组合键行为异常。",
    "写入过程中断开连接，可能需要重新刷写原厂固件。",
    "本工具是非官方软件，与 ORVANE 无关联，由此造成的问题需自行承担。",
};

// A check box drawn in the theme's colours, readable on both backgrounds,
// with room for its focus ring around the box.
class ThemedCheckBox : public KeyboardFocus<QCheckBox> {
 public:
  using KeyboardFocus::KeyboardFocus;

  // The drawn box's side in pixels. The size hints add focus-ring room around it.
  static constexpr int kBox = 16;
  QSize sizeHint() const override { return withFocusRingRoom({kBox, kBox}); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // Any point in the widget counts as a hit, including the focus-ring margin around the box, so a
  // click just outside the drawn box still toggles it.
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance look = appearance(this);
    // The box is centred. For example, a 24 by 24 widget gives a box whose top-left corner is at
    // (4, 4).
    const QRectF box(QPointF(width() - kBox, height() - kBox) / 2, QSizeF(kBox, kBox));
    if (isChecked()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(qColor(Theme::brand, look));
      painter.drawRoundedRect(box, 4, 4);
      QPen tick(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      painter.setPen(tick);
      const double x = box.left();
      const double y = box.top();
      const double side = box.width();
      // The tick's three points are fractions of the side. For the 16-pixel box they sit at (4,
      // 8.32), (6.88, 11.2) and (12.16, 5.12) from the box's corner.
      painter.drawPolyline(QPolygonF{{x + side * 0.25, y + side * 0.52},
                                     {x + side * 0.43, y + side * 0.7},
                                     {x + side * 0.76, y + side * 0.32}});
    } else {
      painter.setPen(QPen(qColor(ViewColor::secondary(), this), 1.2));
      painter.setBrush(qColor(Theme::surface, look));
      painter.drawRoundedRect(box, 4, 4);
    }
    if (showsFocusRing()) {
      // The ring's centre line is drawn the gap plus half the stroke width outside the box. Its
      // corner radius grows by the same amount, so the ring stays parallel to the box's 4-pixel
      // corners.
      const double reach = kFocusRingGap + kFocusRingWidth / 2;
      painter.setPen(focusRingPen());
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(box.adjusted(-reach, -reach, reach, reach), 4 + reach, 4 + reach);
    }
  }
};

}  // namespace

CustomFirmwareRiskSheet::CustomFirmwareRiskSheet(SettingsStore store, QWidget* parent)
    : QDialog(parent),
      store_(std::move(store)),
      acknowledge_(new ThemedCheckBox(this)),
      cancel_(new ThemeButton("取消", ThemeButton::Style::bordered, this)),
      confirm_(new ThemeButton("开启", ThemeButton::Style::prominent, this)) {
  setObjectName(QStringLiteral("settings.customFirmware.sheet"));
  setWindowTitle(QStringLiteral("开启自定义固件？"));
  // Window-modal: it blocks its parent window only, not the whole application.
  setWindowModality(Qt::WindowModal);
  // The width is fixed so that showEvent can size the height to the wrapped text at exactly this
  // width.
  setFixedWidth(420);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(14);
  column->addWidget(new IconTile("exclamationmark.shield", ViewColor(Theme::warning),
                                 ViewColor(Theme::warningSoft), 44, this),
                    0, Qt::AlignLeft);
  auto* title = new ThemeLabel(QStringLiteral("开启自定义固件？"), TextStyle::title3,
                               ViewColor::primary(), this);
  title->setTextStyle(TextStyle::title3, QFont::DemiBold);
  column->addWidget(title);

  auto* risks = new QVBoxLayout;
  risks->setSpacing(6);
  for (const char* risk : kRisks) {
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(
        new ThemeLabel(QStringLiteral("•"), TextStyle::callout, ViewColor::secondary(), this), 0,
        Qt::AlignTop);
    auto* text =
        new ThemeLabel(QString::fromUtf8(risk), TextStyle::callout, ViewColor::secondary(), this);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    risks->addLayout(line);
  }
  column->addLayout(risks);

  // A check box cannot wrap its text: the text stands beside it and a click
  // on it ticks the box too.
  const QString acknowledgement = QStringLiteral("我已了解风险，并知道如何「恢复原厂固件」。");
  acknowledge_->setObjectName(QStringLiteral("settings.customFirmware.acknowledge"));
  acknowledge_->setAccessibleName(acknowledgement);
  auto* acknowledgeText =
      new ThemeLabel(acknowledgement, TextStyle::body, ViewColor::primary(), this);
  acknowledgeText->setWordWrap(true);
  // The filter turns a click on the text into a click on the box; see eventFilter.
  acknowledgeText->installEventFilter(this);
  acknowledgeText_ = acknowledgeText;
  auto* acknowledgeRow = new QHBoxLayout;
  // The box's size includes room for its focus ring, so that room is taken off the spacing to keep
  // the visible gap to the text near 6.
  acknowledgeRow->setSpacing(6 - kFocusRingRoom);
  acknowledgeRow->setAlignment(Qt::AlignTop);
  acknowledgeRow->addWidget(acknowledge_, 0, Qt::AlignTop);
  acknowledgeRow->addWidget(acknowledgeText, 1);
  column->addLayout(acknowledgeRow);

  cancel_->setObjectName(QStringLiteral("settings.customFirmware.cancel"));
  confirm_->setObjectName(QStringLiteral("settings.customFirmware.confirm"));
  // Return means "开启", and only while it is enabled; no other button
  // takes the default when it has the focus.
  cancel_->setAutoDefault(false);
  confirm_->setAutoDefault(false);
  // Neither button becomes default when focused. Confirm is the only default, and it takes Return
  // only while render has it enabled.
  confirm_->setDefault(true);
  // Room the window gives beyond the content goes above the buttons.
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(confirm_);
  column->addLayout(buttons);

  // clicked comes only from a user click or click(), not from setChecked in render, so rendering
  // never sends an action back.
  connect(acknowledge_, &QCheckBox::clicked, this, [this](bool checked) {
    send(BindingAction<SF::State>::set(&SF::State::riskAcknowledged, checked));
  });
  connect(cancel_, &QAbstractButton::clicked, this,
          [this] { send(SF::CancelCustomFirmwareTapped{}); });
  connect(confirm_, &QAbstractButton::clicked, this,
          [this] { send(SF::ConfirmCustomFirmwareTapped{}); });

  // Each state change re-renders; the initial render sets the box and Confirm from the current
  // state.
  observation_ = store_->observe([this] { render(); });
  render();
}

// Re-renders straight after sending, so the box and Confirm match the state even when the store is
// absent or the action changes nothing.
void CustomFirmwareRiskSheet::send(SF::Action action) {
  if (store_->isPresent()) store_->send(std::move(action));
  render();
}

// The blocker stops setChecked from emitting the box's change signals while it mirrors the state.
void CustomFirmwareRiskSheet::render() {
  if (!store_->isPresent()) return;
  const bool acknowledged = store_->state().riskAcknowledged;
  const QSignalBlocker blocker(acknowledge_);
  acknowledge_->setChecked(acknowledged);
  confirm_->setEnabled(acknowledged);
}

// heightForWidth returns a non-positive value when the layout does not support it; sizeHint's
// height is used in that case.
void CustomFirmwareRiskSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Not on the check box, which would come first.
  focusNoControlOnOpening(*this, *event);
  // As high as the wrapped texts need at the sheet's width.
  resize(width(), heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height());
}

// Reject is turned into the cancel action instead of closing the dialog directly.
void CustomFirmwareRiskSheet::reject() { send(SF::CancelCustomFirmwareTapped{}); }

// Escape is consumed here and sends cancel, so QDialog's own Escape handling never runs.
void CustomFirmwareRiskSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    send(SF::CancelCustomFirmwareTapped{});
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// It sends only while the sheet is still marked as confirming, so a close after Cancel or Confirm
// sends nothing more. It clears only that flag, unlike the cancel action.
void CustomFirmwareRiskSheet::closeEvent(QCloseEvent* event) {
  // Closing the window only dismisses: the acknowledgement is kept.
  if (store_->isPresent() && store_->state().isConfirmingCustomFirmware) {
    store_->send(BindingAction<SF::State>::set(&SF::State::isConfirmingCustomFirmware, false));
  }
  event->accept();
}

// A release on the text clicks the box, which emits clicked and sends the binding. Returning true
// keeps the label from handling the release.
bool CustomFirmwareRiskSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == acknowledgeText_ && event->type() == QEvent::MouseButtonRelease) {
    acknowledge_->click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Fills the whole sheet with the theme's background for the current appearance.
void CustomFirmwareRiskSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), qColor(Theme::background, appearance(this)));
}

}  // namespace orvane

#include "moc_CustomFirmwareRiskSheet.cpp"
