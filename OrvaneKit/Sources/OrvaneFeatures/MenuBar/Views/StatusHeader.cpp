/*
 * Lays out the tray panel's header: keycap tile, a name above a connection line, spinner and
 * battery ring in one row, with the lighting summary below. The spinner, ring and summary start
 * hidden, and only setPresentation shows them. The spinner follows isLoading on every call. The
 * last presentation is kept in shown_, and the rest of the header is refreshed only when a
 * different one arrives.
 */
#include "OrvaneFeatures/MenuBar/Views/StatusHeader.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeycapTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/OneLineLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/MenuBar/Views/BatteryRing.hpp"
#include "OrvaneFeatures/MenuBar/Views/SuccessBadge.hpp"

namespace orvane {

namespace {

// A secondary-coloured caption label. Its text is empty unless given and is set later by
// setPresentation.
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
  // An ignored horizontal size policy stops a long name from widening the row; the name gets
  // whatever width the layout leaves it.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  connection_->setObjectName(QStringLiteral("menubar.connection"));
  firmware_->setObjectName(QStringLiteral("menubar.firmware"));
  battery_->setObjectName(QStringLiteral("menubar.battery"));
  summary_->setObjectName(QStringLiteral("menubar.summary"));
  // Wrapping lets a long summary take more lines instead of widening the panel.
  summary_->textLabel()->setWordWrap(true);

  // With no symbol and zero inset this is a plain success-coloured dot, fixed at 6×6.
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
  // Stretch factor 1 gives the text column all spare width, which pushes the spinner and battery
  // ring to the right edge.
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
  // This runs after the spinner update, so a change in isLoading alone still shows or hides the
  // spinner.
  if (shown_ == presentation) return;
  shown_ = presentation;
  // name_ is constructed as a OneLineLabel, which makes this downcast hold.
  static_cast<OneLineLabel*>(name_)->setFullText(qText(presentation.deviceName));
  connection_->setText(presentation.connection);
  firmware_->setText("固件 " + presentation.firmware);
  battery_->setVisible(presentation.showsBattery);
  // The ring gets the values even while hidden, so it already holds them when a later presentation
  // shows it.
  battery_->setBattery(presentation.batteryPercent, presentation.isCharging);
  summary_->setVisible(presentation.lightingSummary.has_value());
  // Without a summary the previous text stays in the label, but the label is hidden.
  if (presentation.lightingSummary) summary_->setText(*presentation.lightingSummary);
}

}  // namespace orvane

#include "moc_StatusHeader.cpp"
