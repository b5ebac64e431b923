#include "OrvaneFeatures/MenuBar/Views/StatusHeader.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeycapGlyph.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/MenuBar/Views/BatteryRing.hpp"
#include "OrvaneFeatures/MenuBar/Views/SuccessBadge.hpp"

namespace orvane {

namespace {

// The white keycap on the brand gradient, 36 across.
class KeycapTile : public QWidget {
 public:
  explicit KeycapTile(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 9, 9);
    painter.fillPath(tile, brandGradient(QRectF(rect())));
    KeycapGlyph::draw(painter, QPointF(7, 7), 22, true, Qt::white);
  }
};

// A text cut to one line with an ellipsis, the whole text spoken.
class OneLineLabel : public ThemeLabel {
 public:
  using ThemeLabel::ThemeLabel;

  void setFullText(const QString& text) {
    full_ = text;
    setAccessibleName(text);
    elide();
  }

  QSize minimumSizeHint() const override { return {0, ThemeLabel::minimumSizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    ThemeLabel::resizeEvent(event);
    elide();
  }

 private:
  void elide() {
    QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(width(), 1)));
  }

  QString full_;
};

ThemeLabel* caption(QWidget* parent, const QString& text = {}) {
  return new ThemeLabel(text, TextStyle::caption, ViewColor::secondary(), parent);
}

}  // namespace

StatusHeader::StatusHeader(QWidget* parent)
    : QWidget(parent),
      name_(new OneLineLabel(QString(), TextStyle::headline, ViewColor::primary(), this)),
      connection_(caption(this)),
      firmware_(caption(this)),
      spinner_(new ActivityIndicator(12, this)),
      battery_(new BatteryRing(this)),
      summary_(new SymbolLabel("", "light.max", TextStyle::caption, ViewColor::secondary(), this)) {
  name_->setObjectName(QStringLiteral("menubar.device"));
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  connection_->setObjectName(QStringLiteral("menubar.connection"));
  firmware_->setObjectName(QStringLiteral("menubar.firmware"));
  battery_->setObjectName(QStringLiteral("menubar.battery"));
  summary_->setObjectName(QStringLiteral("menubar.summary"));
  summary_->textLabel()->setWordWrap(true);

  auto* dot = new SuccessBadge(std::nullopt, 0, this);
  dot->setFixedSize(6, 6);

  auto* connectionLine = new QHBoxLayout;
  connectionLine->setContentsMargins(0, 0, 0, 0);
  connectionLine->setSpacing(4);
  connectionLine->addWidget(dot, 0, Qt::AlignVCenter);
  connectionLine->addWidget(connection_);
  connectionLine->addWidget(caption(this, QStringLiteral("·")));
  connectionLine->addWidget(firmware_);
  connectionLine->addStretch(1);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  texts->addWidget(name_);
  texts->addLayout(connectionLine);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new KeycapTile(this), 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  row->addSpacing(4);
  row->addWidget(spinner_, 0, Qt::AlignVCenter);
  row->addWidget(battery_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addLayout(row);
  column->addWidget(summary_);

  spinner_->hide();
  battery_->hide();
  summary_->hide();
}

void StatusHeader::setPresentation(const MenuBarStatusPresentation& presentation, bool isLoading) {
  spinner_->setVisible(isLoading);
  if (shown_ == presentation) return;
  shown_ = presentation;
  static_cast<OneLineLabel*>(name_)->setFullText(qText(presentation.deviceName));
  connection_->setText(presentation.connection);
  firmware_->setText("固件 " + presentation.firmware);
  battery_->setVisible(presentation.showsBattery);
  battery_->setBattery(presentation.batteryPercent, presentation.isCharging);
  summary_->setVisible(presentation.lightingSummary.has_value());
  if (presentation.lightingSummary) summary_->setText(*presentation.lightingSummary);
}

}  // namespace orvane
