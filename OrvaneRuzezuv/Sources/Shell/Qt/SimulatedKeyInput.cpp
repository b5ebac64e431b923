/*
 * Turns the keys typed in the application's windows into presses and releases on the simulated
 * keyboard's hub. The filter sits on the application object, so it sees every object's events. It
 * forwards each key once, at its window, after looking up its usage from the native code or from
 * Qt's key. It tracks held usages in down_ so that each forwarded release matches a forwarded
 * press. While any suppression hook runs, the filter also takes shortcuts and key events away from
 * every widget.
 */
#include "Shell/Qt/SimulatedKeyInput.hpp"

#include <stop_token>
#include <utility>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "Shell/SimulatedKeyUsages.hpp"

namespace orvane {
namespace {

// X11 and Wayland (xkb) key codes are the Linux input codes shifted by 8.
constexpr std::uint32_t kNativeKeyCodeOffset = 8;

bool isKeyEvent(const QEvent* event) {
  return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

}  // namespace

// Only xcb and the wayland platforms give native codes; any other platform, such as offscreen,
// falls back to Qt's keys.
SimulatedKeyInput::KeyCodes SimulatedKeyInput::platformKeyCodes() {
  const QString platform = QGuiApplication::platformName();
  return platform == QStringLiteral("xcb") || platform.startsWith(QStringLiteral("wayland"))
             ? KeyCodes::native
             : KeyCodes::qtKeys;
}

// The counter is shared, so a suppression hook still running on a worker thread can outlive this
// object.
SimulatedKeyInput::SimulatedKeyInput(std::shared_ptr<SimulatedKeyboardHub> hub, KeyCodes codes,
                                     QObject* parent)
    : QObject(parent),
      hub_(std::move(hub)),
      codes_(codes),
      suppressions_(std::make_shared<std::atomic<int>>(0)) {}

void SimulatedKeyInput::start() {
  // Installing twice would filter, and so forward, every key twice.
  if (installed_) return;
  installed_ = true;
  QCoreApplication::instance()->installEventFilter(this);
}

std::function<void()> SimulatedKeyInput::suppressionHook() const {
  // Captures the counter, not this; the count stays above zero for as long as the task runs, and
  // nested hooks simply add to it.
  return [suppressions = suppressions_] {
    ++*suppressions;
    waitUntilStopped(TaskContext::current().stopToken);
    --*suppressions;
  };
}

std::optional<HIDUsage> SimulatedKeyInput::usageForQtKey(int key, Qt::KeyboardModifiers modifiers) {
  // Keypad keys report the same Qt keys as the main block (Key_1 for keypad 1), so they are
  // refused rather than sent as the top-row digits.
  if (modifiers & Qt::KeypadModifier) return std::nullopt;
  const auto usage = [](std::uint16_t value) { return HIDUsage::keyboard(value); };
  // Qt's letter, digit and function keys are contiguous, so each range is an offset: Key_C is two
  // past Key_A, giving 0x04 + 2 = 0x06.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return usage(0x04 + (key - Qt::Key_A));
  if (key >= Qt::Key_1 && key <= Qt::Key_9) return usage(0x1E + (key - Qt::Key_1));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return usage(0x3A + (key - Qt::Key_F1));
  switch (key) {
    // Qt numbers Key_0 just before Key_1, but its usage comes after 9's, so it has its own case.
    case Qt::Key_0:
      return usage(0x27);
    case Qt::Key_Return:
      return usage(0x28);
    case Qt::Key_Escape:
      return usage(0x29);
    case Qt::Key_Backspace:
      return usage(0x2A);
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab; both are the same physical key.
    case Qt::Key_Backtab:
      return usage(0x2B);
    case Qt::Key_Space:
      return usage(0x2C);
    case Qt::Key_Minus:
      return usage(0x2D);
    case Qt::Key_Equal:
      return usage(0x2E);
    case Qt::Key_BracketLeft:
      return usage(0x2F);
    case Qt::Key_BracketRight:
      return usage(0x30);
    case Qt::Key_Backslash:
      return usage(0x31);
    case Qt::Key_Semicolon:
      return usage(0x33);
    case Qt::Key_Apostrophe:
      return usage(0x34);
    case Qt::Key_QuoteLeft:
      return usage(0x35);
    case Qt::Key_Comma:
      return usage(0x36);
    case Qt::Key_Period:
      return usage(0x37);
    case Qt::Key_Slash:
      return usage(0x38);
    case Qt::Key_CapsLock:
      return usage(0x39);
    case Qt::Key_F13:
    case Qt::Key_Print:
      return usage(0x46);
    case Qt::Key_PageUp:
      return usage(0x4B);
    case Qt::Key_Delete:
      return usage(0x4C);
    case Qt::Key_PageDown:
      return usage(0x4E);
    case Qt::Key_Right:
      return usage(0x4F);
    case Qt::Key_Left:
      return usage(0x50);
    case Qt::Key_Down:
      return usage(0x51);
    case Qt::Key_Up:
      return usage(0x52);
    // Qt's modifier keys do not tell left from right; they map to the left-hand usages, except
    // Super_R and AltGr.
    case Qt::Key_Control:
      return usage(0xE0);
    case Qt::Key_Shift:
      return usage(0xE1);
    case Qt::Key_Alt:
      return usage(0xE2);
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
      return usage(0xE3);
    case Qt::Key_Super_R:
      return usage(0xE7);
    case Qt::Key_AltGr:
      return usage(0xE6);
    default:
      return std::nullopt;
  }
}

std::optional<HIDUsage> SimulatedKeyInput::usageFor(const QKeyEvent& event, KeyCodes codes) {
  // A scan code above the offset is a native key code: X11 code 38 becomes Linux code 30. A zero
  // or small code falls back to Qt's key; a native code missing from the table is not forwarded.
  if (codes == KeyCodes::native && event.nativeScanCode() > kNativeKeyCodeOffset) {
    return SimulatedKeyUsages::forLinuxKeyCode(event.nativeScanCode() - kNativeKeyCodeOffset);
  }
  return usageForQtKey(event.key(), event.modifiers());
}

bool SimulatedKeyInput::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ApplicationDeactivate) {
    // The releases of keys still held now go to another program: the
    // simulated keyboard lets them go, as it would never see them.
    for (const std::uint16_t usage : std::exchange(down_, {})) {
      hub_->pressKey(HIDUsage::keyboard(usage), false, ContinuousClock::nowNanoseconds());
    }
    // Deactivation is only observed, never consumed.
    return QObject::eventFilter(watched, event);
  }
  const bool suppressing = isSuppressing();
  if (event->type() == QEvent::ShortcutOverride && suppressing) {
    // Taken: no shortcut fires, and the press that follows is swallowed below.
    event->accept();
    return true;
  }
  if (!isKeyEvent(event)) return QObject::eventFilter(watched, event);
  // A key arrives at its window first, then the window hands it to the
  // focused widget (and its parents): forward it once, at the window.
  if (watched->isWindowType()) forward(*static_cast<QKeyEvent*>(event));
  // When suppressing, the event is consumed after forwarding, so no widget or parent ever sees it.
  return suppressing || QObject::eventFilter(watched, event);
}

void SimulatedKeyInput::forward(const QKeyEvent& event) {
  // The hub gets one press per physical press; repeats would read as extra presses.
  if (event.isAutoRepeat()) return;
  const auto usage = usageFor(event, codes_);
  if (!usage) return;
  const bool isDown = event.type() == QEvent::KeyPress;
  // A press of a usage already held, or a release of one never pressed, is dropped. For example, a
  // release whose press fired a shortcut is not in down_.
  if (isDown ? !down_.insert(usage->usage).second : down_.erase(usage->usage) == 0) return;
  hub_->pressKey(*usage, isDown, ContinuousClock::nowNanoseconds());
}

}  // namespace orvane

#include "moc_SimulatedKeyInput.cpp"
