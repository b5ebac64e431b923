#include "OrvaneFeatures/App/Views/DeviceCard.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Dot.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeycapTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/OneLineLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace {

using Status = DeviceCardPresentation::Status;

constexpr double kDeviceCardRadius = 12;

}  // namespace

// The card's look: its content on the card shape, one accessible element
// named by the title and described by the subtitle.
class DeviceCard::Face : public QWidget {
 public:
  explicit Face(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow falls one point below the shape.
    CardBackground::paintCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5),
                              kDeviceCardRadius, this, 0.05);
  }
};

// The subtitle, kept to one line while it fits there. Where it does not (a
// wireless keyboard's "Bluetooth Low Energy · 固件 0.1.1.7" in a narrow
// sidebar), it takes two, broken at its first " · ", so that neither the
// connection nor the firmware version is cut; a line is shortened with an
// ellipsis only when even that is too wide.
class DeviceCard::Subtitle : public QWidget {
 public:
  explicit Subtitle(QWidget* parent)
      : QWidget(parent),
        first_(new OneLineLabel(QString(), TextStyle::caption, ViewColor::secondary(), this)),
        second_(new OneLineLabel(QString(), TextStyle::caption, ViewColor::secondary(), this)) {
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    lines->addWidget(first_);
    lines->addWidget(second_);
    second_->hide();
  }

  void setText(const QString& text) {
    text_ = text;
    fit();
  }

  // The height of one line, on which the status dot is centred.
  int lineHeight() const { return first_->sizeHint().height(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    fit();
  }

 private:
  void fit() {
    static const QString kSeparator = QStringLiteral(" · ");
    const int separator = text_.indexOf(kSeparator);
    const bool split =
        separator > 0 && QFontMetrics(first_->font()).horizontalAdvance(text_) > width();
    first_->setFullText(split ? text_.left(separator) : text_);
    second_->setFullText(split ? text_.mid(separator + kSeparator.size()) : QString());
    if (second_->isHidden() == split) second_->setVisible(split);
  }

  QString text_;
  OneLineLabel* first_;
  OneLineLabel* second_;
};

DeviceCard::DeviceCard(std::shared_ptr<Store> store, QWidget* parent)
    : KeyboardFocus<QAbstractButton>(parent),
      store_(std::move(store)),
      face_(new Face(this)),
      tile_(new KeycapTile(face_)),
      title_(new OneLineLabel(QString(), TextStyle::headline, ViewColor::primary(), face_)),
      dot_(new Dot(ViewColor(Theme::muted), 6, face_)),  // before the subtitle
      subtitle_(new Subtitle(face_)),
      chevron_(new SymbolView("chevron.up.chevron.down", pixelSize(TextStyle::caption),
                              ViewColor::tertiary(), face_)),
      menu_(new QMenu(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A button's parts would draw in the button text colour; the card's texts
  // take their own colours from the window's.
  setBackgroundRole(QPalette::Window);
  setForegroundRole(QPalette::WindowText);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(face_);

  auto* row = new QHBoxLayout(face_);
  // The extra point at the bottom leaves room for the shadow.
  row->setContentsMargins(10, 10, 10, 11);
  row->setSpacing(10);
  row->addWidget(tile_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(title_);
  auto* status = new QHBoxLayout;
  status->setSpacing(4);
  // The dot stands beside the subtitle's first line.
  auto* dotColumn = new QVBoxLayout;
  dotColumn->setContentsMargins(0, (subtitle_->lineHeight() - dot_->height()) / 2, 0, 0);
  dotColumn->addWidget(dot_);
  dotColumn->addStretch(1);
  status->addLayout(dotColumn);
  status->addWidget(subtitle_, 1);
  texts->addLayout(status);
  row->addLayout(texts, 1);
  row->addWidget(chevron_, 0, Qt::AlignVCenter);

  connect(this, &QAbstractButton::clicked, this, &DeviceCard::openMenu);
  render();
}

QSize DeviceCard::sizeHint() const { return {220, layout()->sizeHint().height()}; }

void DeviceCard::paintEvent(QPaintEvent*) {
  // The face draws the card; the control around it draws only its focus.
  if (!showsFocusRing()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(focusRingPen());
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -2), kDeviceCardRadius,
                          kDeviceCardRadius);
}

void DeviceCard::render() {
  if (!store_->isPresent()) return;
  DeviceCardPresentation card = DeviceCardPresentation::make(store_->state());
  if (shown_ == card) return;
  face_->setObjectName(qText(card.identifier));
  face_->setAccessibleName(qText(card.title));
  face_->setAccessibleDescription(qText(card.subtitle));
  title_->setFullText(qText(card.title));
  subtitle_->setText(qText(card.subtitle));
  subtitle_->setToolTip(plainToolTip(card.subtitle));
  tile_->setEmpty(card.status == Status::noKeyboard);
  switch (card.status) {
    case Status::noKeyboard:
      dot_->setColor(ViewColor(Theme::muted));
      break;
    case Status::connected:
      dot_->setColor(ViewColor(Theme::success));
      break;
    case Status::disconnected:
      dot_->setColor(ViewColor(Theme::warning));
      break;
  }
  chevron_->setVisible(card.hasPicker);
  setObjectName(card.hasPicker ? QStringLiteral("sidebar.devicePicker") : QString());
  setAccessibleName(card.hasPicker ? QStringLiteral("选择键盘") : QString());
  setCursor(card.hasPicker && card.isPickerEnabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Without a picker the card is only shown: it takes no focus, and a click
  // opens nothing. A picker held by a write looks disabled.
  setFocusPolicy(card.hasPicker ? Qt::TabFocus : Qt::NoFocus);
  setEnabled(!card.hasPicker || card.isPickerEnabled);

  if (!shown_ || shown_->items != card.items) {
    menu_->clear();
    for (const auto& item : card.items) {
      QAction* action = menu_->addAction(menuText(item.text));
      // In the text colour of the appearance in force when the menu is
      // drawn, not of the one it was built in.
      if (item.isShown) action->setIcon(SymbolIcon::icon("checkmark", ViewColor::primary()));
      action->setIconVisibleInMenu(item.isShown);
      connect(action, &QAction::triggered, this, [this, id = item.id] {
        if (store_->isPresent()) store_->send(AppFeature::SelectKeyboard{id});
      });
    }
  }
  menu_->setEnabled(card.hasPicker && card.isPickerEnabled);
  shown_ = std::move(card);
}

void DeviceCard::openMenu() {
  if (!shown_ || !shown_->hasPicker || !shown_->isPickerEnabled) return;
  menu_->setMinimumWidth(width());
  menu_->popup(mapToGlobal(QPoint(0, height())));
}

}  // namespace orvane

#include "moc_DeviceCard.cpp"
