/*
 * Lays out the install card's content: the phase view above a row holding the install button, the
 * restore button and a hint. A click only sends an action through the callback given at
 * construction. render then sets the phase, each button's enabled state and the hint from the
 * feature state, so the widget keeps no state of its own beyond its children's contents.
 */
#include "OrvaneFeatures/CustomFirmware/Views/InstallControls.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/PhaseView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

using Lab = CustomFirmwareFeature;

// In the row, the hint takes the remaining width with stretch 1 and wraps, while both buttons keep
// their natural size.
InstallControls::InstallControls(SendAction send, QWidget* parent)
    : QWidget(parent),
      send_(std::move(send)),
      phase_(new PhaseView),
      install_(new ThemeButton("写入所选方案", ThemeButton::Style::prominent)),
      restore_(new ThemeButton("恢复原厂固件", ThemeButton::Style::bordered)),
      hint_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary())) {
  install_->setObjectName(QStringLiteral("custom.install"));
  install_->setSymbol(std::string("bolt.fill"));
  restore_->setObjectName(QStringLiteral("custom.restore"));
  restore_->setSymbol(std::string("arrow.uturn.backward"));
  hint_->setObjectName(QStringLiteral("custom.installHint"));
  hint_->setWordWrap(true);
  connect(install_, &QAbstractButton::clicked, this, [this] { send_(Lab::InstallTapped{}); });
  connect(restore_, &QAbstractButton::clicked, this, [this] { send_(Lab::RestoreStockTapped{}); });

  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(install_, 0, Qt::AlignVCenter);
  row->addWidget(restore_, 0, Qt::AlignVCenter);
  row->addWidget(hint_, 1, Qt::AlignVCenter);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(phase_);
  column->addLayout(row);
}

// Enabling follows the state's canInstall and canRestoreStock, so a button can only be clicked
// when the state allows that action.
void InstallControls::render(const Lab::State& state) {
  phase_->setPhase(state.phase);
  install_->setEnabled(state.canInstall());
  restore_->setEnabled(state.canRestoreStock());
  hint_->setText(CustomFirmwarePresentation::installHint(state));
}

}  // namespace orvane

#include "moc_InstallControls.cpp"
