#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <QObject>

#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"

class QKeyEvent;

namespace orvane {

// In simulation, the keys typed in the application's windows are the
// simulated keyboard's key presses, so that the key tester works without
// hardware: every press and release of a forwarded key
// (SimulatedKeyUsages) reaches the hub as a key event of its usage, stamped
// on the continuous clock when it is handled. Auto-repeated presses are not
// forwarded; Caps Lock and each Shift report their own press and release.
//
// While the key tester asks for suppression, typed keys still reach the
// simulated keyboard but none of the application's handlers: no control, no
// shortcut (Ctrl+Q included). Suppressions nest.
//
// Installed on the application object (start()), once; lives on the main
// thread for the life of the process.
class SimulatedKeyInput : public QObject {
  Q_OBJECT

 public:
  // Where a key's identity comes from: the platform's native key codes
  // (X11 and Wayland: the Linux key code + 8), which tell left from right,
  // or, where there are none (the offscreen platform), Qt's key with the
  // left-hand modifiers.
  enum class KeyCodes { native, qtKeys };
  static KeyCodes platformKeyCodes();

  explicit SimulatedKeyInput(std::shared_ptr<SimulatedKeyboardHub> hub,
                             KeyCodes codes = platformKeyCodes(), QObject* parent = nullptr);

  // Installs the filter on the application; later calls do nothing.
  void start();

  // KeyTestClient::suppressAppKeyEvents in simulation: suppresses until the
  // calling task's stop token is requested, then returns. Called from an
  // effect's worker thread; the hook holds no reference to this object.
  std::function<void()> suppressionHook() const;
  bool isSuppressing() const { return suppressions_->load() > 0; }
  // How many suppressions run now.
  int suppressionCount() const { return suppressions_->load(); }

  // The simulated key of an event, if it is forwarded.
  static std::optional<HIDUsage> usageFor(const QKeyEvent& event, KeyCodes codes);
  // The simulated key of Qt's key without a native code (keypad keys are
  // not forwarded).
  static std::optional<HIDUsage> usageForQtKey(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void forward(const QKeyEvent& event);

  std::shared_ptr<SimulatedKeyboardHub> hub_;
  KeyCodes codes_;
  std::shared_ptr<std::atomic<int>> suppressions_;
  // The usages pressed and not yet released: a release is forwarded only
  // after its press (a press that fired a shortcut never reached a window).
  std::set<std::uint16_t> down_;
  bool installed_ = false;
};

}  // namespace orvane
