#pragma once

#include <functional>

#include <QWidget>

namespace orvane {

class SymbolToolButton;
class ThemeButton;

// The panel's last row: "打开 ORVANE Ruzezuv" and the refresh, diagnostics,
// settings and quit buttons (each a symbol with its text as tooltip and
// accessible name).
class PanelFooter : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void()> onRefresh;
    std::function<void()> onOpenMainWindow;
    std::function<void()> onQuit;
    std::function<void()> onOpenDiagnostics;
    std::function<void()> onOpenSettings;
  };

  explicit PanelFooter(Callbacks callbacks, QWidget* parent = nullptr);

  void setCanRefresh(bool canRefresh);

 private:
  ThemeButton* openMain_;
  SymbolToolButton* refresh_ = nullptr;
};

}  // namespace orvane
