#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>
#include <QWidget>

#include "OrvaneFeatures/App/AppFeature.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QStackedWidget;

namespace orvane {

class KeyboardView;
class OnboardingView;
class ScreenTask;
class Sidebar;

// The main window's content: the sidebar (device card, the shown keyboard's
// sections, diagnostics and settings) beside the shown keyboard's page, or
// the onboarding page while no keyboard is shown. It keeps nothing of its
// own: it renders the root store's state and sends root actions.
//
// The window that holds it sends AppFeature::Task once at launch and keeps
// that work running for the life of the application; the view sends Task
// again each time it comes on screen and cancels what that one started when
// it is hidden for good, which after the launch's Task is nothing. Opening
// the diagnostics and settings windows is the window's: the two callbacks.
class AppView : public QWidget {
  Q_OBJECT

 public:
  using Store = ViewStore<AppFeature::State, AppFeature::Action>;

  struct Callbacks {
    // "诊断与日志" in the sidebar.
    std::function<void()> onOpenDiagnostics;
    // "设置" in the sidebar.
    std::function<void()> onOpenSettings;
  };

  AppView(std::shared_ptr<Store> store, Callbacks callbacks, QWidget* parent = nullptr);
  ~AppView() override;

  // The window's title and subtitle: the shown section's title and the
  // keyboard's name, or "ORVANE Ruzezuv" and "未检测到设备" without a keyboard.
  QString navigationTitle() const;
  QString navigationSubtitle() const;

  Sidebar* sidebar() const { return sidebar_; }
  // The shown keyboard's page; null while the onboarding page is shown.
  KeyboardView* keyboardView() const { return keyboardView_; }

 Q_SIGNALS:
  void navigationChanged();

 private:
  void render();

  std::shared_ptr<Store> store_;
  Observation observation_;
  Sidebar* sidebar_;
  QStackedWidget* detail_;
  OnboardingView* onboarding_;
  KeyboardView* keyboardView_ = nullptr;
  // The page instance shown (0: none).
  std::uint64_t shownPage_ = 0;
  ScreenTask* task_;
};

}  // namespace orvane
