#pragma once

#include <functional>
#include <memory>

#include <QRect>
#include <QWidget>

#include "OrvaneFeatures/MenuBar/MenuBarFeature.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QComboBox;

namespace orvane {

class ErrorNotice;
class PanelFooter;
class PresetMenu;
class QuickLightingControls;
class StatusHeader;
class SymbolLabel;
class ThemeLabel;

// The tray's panel, 340 wide: the keyboard picker (two or more keyboards),
// the selected keyboard's header, its quick lighting controls and presets,
// what is going on (a change being written, an unsupported model, a lost
// configuration interface, an error), and the footer with refresh, the main
// window, diagnostics, settings and quit. Everything comes from the menu-bar
// state; every gesture is an action or one of the shell's callbacks.
//
// Each time it is shown it sends PanelAppeared (a refresh and the presets)
// and cancels what that started when it is hidden.
//
// The shell shows it with popUp(): a frameless popup next to the tray icon
// when the tray reports where it is (QSystemTrayIcon::geometry()), else a
// small tool window. Escape puts it away in either form.
class MenuBarPanel : public QWidget {
  Q_OBJECT

 public:
  using Store = std::shared_ptr<ViewStore<MenuBarFeature::State, MenuBarFeature::Action>>;

  struct Callbacks {
    std::function<void()> onOpenMainWindow;
    std::function<void()> onQuit;
    std::function<void()> onOpenDiagnostics;
    std::function<void()> onOpenSettings;
  };

  static constexpr int kWidth = 340;

  MenuBarPanel(Store store, Callbacks callbacks, QWidget* parent = nullptr);

  // Shows the panel as a popup at `trayIcon` (global coordinates), or as a
  // tool window when the rectangle is empty. The popup stays beside the
  // icon whenever its height changes while it is open.
  void popUp(const QRect& trayIcon);

  // Where a popup of `panel` size goes for a tray icon at `anchor` on a
  // screen whose free area is `available`: beside the icon on the side away
  // from the screen edge the tray lies along (below a top bar, above a
  // bottom bar, right of a left bar, left of a right bar), aligned with the
  // icon towards the middle of the screen, and kept inside `available`.
  static QPoint popupPosition(const QRect& anchor, const QSize& panel, const QRect& available);

  // Its fixed width and the height its content takes at that width: what
  // it is given as a window of its own, so that a wrapped text keeps all of
  // its lines.
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  void placeConfiguringLabel();
  void placeAtTrayIcon();
  // As a window of its own: as high as its content.
  void fitContent();

  Store store_;
  Callbacks callbacks_;
  Observation observation_;

  QComboBox* picker_;
  QWidget* keyboardSection_;
  StatusHeader* header_;
  QuickLightingControls* lighting_;
  PresetMenu* presets_;
  ThemeLabel* unsupported_;
  QWidget* loading_;
  QWidget* configuringLine_;
  SymbolLabel* configuring_;
  SymbolLabel* unavailable_;
  ErrorNotice* error_;
  QWidget* empty_;
  PanelFooter* footer_;
  std::vector<KeyboardID> pickerIDs_;
  // Where the tray's icon is, while the panel is its popup; empty as a tool
  // window.
  QRect trayIcon_;
};

}  // namespace orvane
