#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "OrvaneFeatures/MenuBar/Views/MenuBarLabel.hpp"
#include "OrvaneFeatures/MenuBar/Views/MenuBarPanel.hpp"

class QMenu;
class QSystemTrayIcon;

namespace orvane {

// The application's place in the desktop's tray: the label's image (the
// keycap and the battery) with its tooltip, a click that opens or closes the
// panel, and a context menu with the panel, the main window, settings,
// diagnostics and quit. The panel is built once and kept.
//
// Main thread only. Shown only where the desktop has a tray
// (QSystemTrayIcon::isSystemTrayAvailable()); the shell shows the main
// window instead where there is none.
class TrayIcon : public QObject {
  Q_OBJECT

 public:
  using Callbacks = MenuBarPanel::Callbacks;

  TrayIcon(MenuBarLabel::Store store, Callbacks callbacks, QObject* parent = nullptr);
  ~TrayIcon() override;

  void show();
  // Opens the panel next to the icon, or closes it when it is open.
  void togglePanel();
  // Tells the user how something without a window of its own went (an app
  // shortcut started from a desktop action).
  void showMessage(const QString& title, const QString& text, bool succeeded);

  QSystemTrayIcon* icon() const { return icon_; }
  MenuBarLabel* label() const { return label_; }
  MenuBarPanel* panel() const { return panel_; }
  QMenu* menu() const { return menu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();

  MenuBarLabel* label_;
  QPointer<MenuBarPanel> panel_;
  QMenu* menu_;
  QSystemTrayIcon* icon_;
  // When the popup last closed: a click on the icon that closed it (the
  // popup closes on any press outside) must not open it again.
  QElapsedTimer closedAt_;
};

}  // namespace orvane
