#pragma once

#include <memory>
#include <stop_token>

#include <QObject>

class QEvent;

namespace orvane {

// Keeps key presses from the application while a key test runs: installed on
// the application object it swallows every key press and release and accepts
// every shortcut override, so that neither a focused control nor a shortcut
// (Ctrl+Q included) sees the key. Keys that are only modifiers pass, so that
// the rest of the window still knows which modifiers are held. Shortcuts of
// the desktop itself are not the application's to stop.
class AppKeyEventFilter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The filter installed on the running application for as long as the value
// lives: made and removed on the application's thread from whichever thread
// holds the value (removal is queued behind the installation), and gone with
// the application if that ends first. Move-only.
class AppKeyEventSuppression {
 public:
  AppKeyEventSuppression();
  ~AppKeyEventSuppression();
  AppKeyEventSuppression(AppKeyEventSuppression&& other) noexcept;
  AppKeyEventSuppression& operator=(AppKeyEventSuppression&& other) noexcept;
  AppKeyEventSuppression(const AppKeyEventSuppression&) = delete;
  AppKeyEventSuppression& operator=(const AppKeyEventSuppression&) = delete;

 private:
  struct Installation;
  void release();

  std::shared_ptr<Installation> installation_;
};

// What the composition root gives KeyTestClient::suppressAppKeyEvents: holds
// an AppKeyEventSuppression until `stop` is requested, then returns. Called
// from an effect's worker, never from the application's thread (it blocks).
void suppressAppKeyEventsUntilStopped(const std::stop_token& stop);

}  // namespace orvane
