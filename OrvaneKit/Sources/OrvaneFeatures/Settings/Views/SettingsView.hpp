#pragma once

#include <vector>

#include <QWidget>

#include "OrvaneFeatures/Settings/Views/SettingsStore.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"

class QTabBar;

namespace orvane {

class CustomFirmwareRiskSheet;

// The settings window's content, 560 wide: the tabs "通用", "更新", "自动化"
// and "实验性功能" over the settings feature, the selected tab kept in its
// state, and the custom-firmware risk sheet while the state asks for it.
//
// Shown, it sends Task (the update, login and automation state, and the
// automation activity followed while the window is open); hidden for good
// (closed, not minimised) or destroyed, it cancels what Task started. Its
// title is the selected tab's.
//
// The window takes the height of the selected tab. It opens with its whole
// frame on its screen's free area. While it is shown, a change of height (a
// tab switched, a line that comes or goes) leaves its top where it is, so
// that the tab bar stays under the pointer that clicked it: the window grows
// downwards as far as the free area goes, the automation tab is held there
// and scrolls, and a tab that cannot scroll moves the window up only by
// what it lacks.
class SettingsView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 560;

  explicit SettingsView(SettingsStore store, QWidget* parent = nullptr);

  QTabBar* tabs() const { return tabs_; }
  // The page of a tab; only the selected one is shown.
  QWidget* page(SettingsFeature::Tab tab) const;
  CustomFirmwareRiskSheet* riskSheet() const { return sheet_; }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void applyIcons();
  // Shows the selected tab's page alone, so that the window takes its height.
  void showSelectedPage();
  // The height the selected page needs at the window's width.
  int neededHeight() const;
  // As a window that opens: takes the needed height and stays on its screen.
  void fitOnOpening();
  // As a window: takes the needed height, keeping its top while it is shown
  // (refittedGeometry).
  void refit();
  // Moves the window (and shortens it, on a screen lower than the tab) so
  // that all of it is on its screen.
  void keepOnScreen();

  SettingsStore store_;
  Observation observation_;
  QTabBar* tabs_;
  std::vector<QWidget*> pages_;
  CustomFirmwareRiskSheet* sheet_;
};

}  // namespace orvane
