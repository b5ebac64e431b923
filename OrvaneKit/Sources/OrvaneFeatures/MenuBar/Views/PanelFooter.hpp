#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QWidget>

class QToolButton;

namespace orvane {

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

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyIcons();

  ThemeButton* openMain_;
  std::vector<std::pair<QToolButton*, const char*>> iconButtons_;
};

}  // namespace orvane
