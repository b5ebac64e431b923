#pragma once

#include <QDialog>

#include "OrvaneFeatures/Settings/Views/SettingsStore.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"

class QCheckBox;

namespace orvane {

class ThemeButton;

// The confirmation that the custom-firmware lab is turned on with: the
// risks, an acknowledgement to tick, and "取消" / "开启" ("开启" only once
// ticked). The settings window opens it while the state asks for it and
// closes it when the state no longer does.
//
// Cancel and Escape cancel (the acknowledgement is cleared); Return
// confirms only while "开启" is enabled; closing the sheet's window only
// dismisses it.
class CustomFirmwareRiskSheet : public QDialog {
  Q_OBJECT

 public:
  explicit CustomFirmwareRiskSheet(SettingsStore store, QWidget* parent = nullptr);

  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  void send(SettingsFeature::Action action);

  SettingsStore store_;
  Observation observation_;
  QCheckBox* acknowledge_;
  QWidget* acknowledgeText_;
  ThemeButton* cancel_;
  ThemeButton* confirm_;
};

}  // namespace orvane
