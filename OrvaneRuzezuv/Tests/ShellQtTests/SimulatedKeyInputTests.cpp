/*
 * Tests how SimulatedKeyInput turns Qt key events into HID keyboard usages and forwards each press
 * and release to a simulated keyboard hub, while the window still receives the same events. The
 * mapping tests call the static usageForQtKey and usageFor directly. The fixture builds a window
 * with a focused line edit, starts the input, sends synthetic key events to the window's QWindow,
 * then drains the hub's key event stream. The suppression test holds the input's suppression hook
 * on two threads, each with its own stop token, and checks that keys are kept from the window but
 * not from the keyboard.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "Shell/Qt/SimulatedKeyInput.hpp"

namespace orvane {
namespace {

using Codes = SimulatedKeyInput::KeyCodes;
using testing::eventually;

// Only the Qt key and modifiers decide: Shift leaves Z at 0x1D, Backtab counts as Tab (0x2B), F13
// and Print share 0x46, and KeypadModifier turns otherwise mapped digits and Enter into no usage.
TEST(SimulatedKeyInputMapping, MapsQtsKeysWhereThereAreNoNativeCodes) {
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<std::uint16_t> usage;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, 0x04},
      {Qt::Key_Z, Qt::ShiftModifier, 0x1D},
      {Qt::Key_1, Qt::NoModifier, 0x1E},
      {Qt::Key_0, Qt::NoModifier, 0x27},
      {Qt::Key_Backtab, Qt::ShiftModifier, 0x2B},
      {Qt::Key_F12, Qt::NoModifier, 0x45},
      {Qt::Key_F13, Qt::NoModifier, 0x46},
      {Qt::Key_Print, Qt::NoModifier, 0x46},
      {Qt::Key_Delete, Qt::NoModifier, 0x4C},
      {Qt::Key_Up, Qt::NoModifier, 0x52},
      {Qt::Key_Shift, Qt::ShiftModifier, 0xE1},
      {Qt::Key_Meta, Qt::MetaModifier, 0xE3},
      {Qt::Key_AltGr, Qt::NoModifier, 0xE6},
      {Qt::Key_CapsLock, Qt::NoModifier, 0x39},
      // Not forwarded: Home, End, F14 and the keypad's digits and Enter.
      {Qt::Key_Home, Qt::NoModifier, std::nullopt},
      {Qt::Key_End, Qt::NoModifier, std::nullopt},
      {Qt::Key_F14, Qt::NoModifier, std::nullopt},
      {Qt::Key_1, Qt::KeypadModifier, std::nullopt},
      {Qt::Key_Enter, Qt::KeypadModifier, std::nullopt},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.key);
    const auto usage = SimulatedKeyInput::usageForQtKey(item.key, item.modifiers);
    // A raw number is wrapped with HIDUsage::keyboard, so both sides compare as optional HIDUsage
    // values.
    EXPECT_EQ(usage, item.usage ? std::optional(HIDUsage::keyboard(*item.usage)) : std::nullopt);
  }
}

TEST(SimulatedKeyInputMapping, TellsLeftFromRightByTheNativeKeyCode) {
  // The press carries only a native scan code, with the native virtual key and modifiers at zero,
  // so usageFor decides from that code and the Codes mode.
  const auto usage = [](int key, quint32 scanCode, Codes codes) {
    const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, scanCode, 0, 0);
    return SimulatedKeyInput::usageFor(event, codes);
  };
  // Qt gives both sides Key_Shift, and only the code tells them apart: 50 gives left Shift 0xE1
  // and 62 gives right Shift 0xE5.
  EXPECT_EQ(usage(Qt::Key_Shift, 50, Codes::native), HIDUsage::keyboard(0xE1));
  EXPECT_EQ(usage(Qt::Key_Shift, 62, Codes::native), HIDUsage::keyboard(0xE5));
  EXPECT_EQ(usage(Qt::Key_Control, 105, Codes::native), HIDUsage::keyboard(0xE4));
  // The keypad's 1 has a code of its own, whatever key Qt makes of it.
  EXPECT_EQ(usage(Qt::Key_1, 87, Codes::native), std::nullopt);
  // Without a code, or where codes are not the platform's: Qt's key.
  EXPECT_EQ(usage(Qt::Key_Shift, 0, Codes::native), HIDUsage::keyboard(0xE1));
  // With qtKeys the code 62 is ignored, so Key_Shift falls back to the left Shift usage 0xE1.
  EXPECT_EQ(usage(Qt::Key_Shift, 62, Codes::qtKeys), HIDUsage::keyboard(0xE1));
}

// A window with a line edit, and a key input over a simulated keyboard whose
// key events the test reads.
class SimulatedKeyInputTest : public ::testing::Test {
 protected:
  SimulatedKeyInputTest() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    window.show();
    edit->setFocus();
    QApplication::setActiveWindow(&window);
    input.start();
    // If the second start registered again, each key would be forwarded twice and every expected
    // event list below would double.
    input.start();  // once
  }

  void key(QEvent::Type type, int key, quint32 scanCode = 0, const QString& text = {},
           bool autoRepeat = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key, modifiers, scanCode, 0, 0, text, autoRepeat);
    // Sending to the QWindow rather than the widget lets the event travel Qt's delivery path down
    // to the focused edit.
    QCoreApplication::sendEvent(window.windowHandle(), &event);
  }
  void type(int k, quint32 scanCode, const QString& text,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    key(QEvent::KeyPress, k, scanCode, text, false, modifiers);
    key(QEvent::KeyRelease, k, scanCode, text, false, modifiers);
  }

  // The key events the simulated keyboard reported, as (usage, down).
  std::vector<std::pair<std::uint16_t, bool>> received() {
    std::vector<std::pair<std::uint16_t, bool>> events;
    while (true) {
      // A zero deadline makes nextUntil return empty once the queue is drained, so this never
      // blocks, and events not yet queued are not counted.
      auto next = keys.nextUntil(Deadline::after(std::chrono::milliseconds(0)));
      if (!next.value) return events;
      events.emplace_back(next.value->value.usage.usage, next.value->value.isDown);
    }
  }

  // Members initialise in declaration order, so hub exists before keys and input use it; window
  // owns and deletes edit.
  std::shared_ptr<SimulatedKeyboardHub> hub =
      SimulatedKeyboardHub::make({}, Diagnostics::disabled());
  AsyncStream<Traced<KeyEvent>> keys = hub->keyEvents(hub->deviceID());
  QWidget window;
  QLineEdit* edit = new QLineEdit(&window);
  SimulatedKeyInput input{hub, Codes::native};
};

using Events = std::vector<std::pair<std::uint16_t, bool>>;

TEST_F(SimulatedKeyInputTest, ForwardsEachPressAndReleaseOnceAndTheWindowStillGetsThem) {
  type(Qt::Key_A, 38, QStringLiteral("a"));
  key(QEvent::KeyPress, Qt::Key_Shift, 62);
  key(QEvent::KeyPress, Qt::Key_B, 56, QStringLiteral("B"));
  key(QEvent::KeyPress, Qt::Key_B, 56, QStringLiteral("B"), true);  // auto-repeat
  key(QEvent::KeyRelease, Qt::Key_B, 56, QStringLiteral("B"));
  key(QEvent::KeyRelease, Qt::Key_Shift, 62);
  type(Qt::Key_Home, 110, {});  // not forwarded
  // Trace: A gives 0x04 down and up, right Shift (code 62) gives 0xE5, B gives 0x05, the
  // auto-repeat press adds nothing and Home adds nothing.
  EXPECT_EQ(
      received(),
      (Events{
          {0x04, true}, {0x04, false}, {0xE5, true}, {0x05, true}, {0x05, false}, {0xE5, false}}));
  // The edit takes its text from each event, so both B presses, the repeat included, appear.
  EXPECT_EQ(edit->text(), QStringLiteral("aBB"));  // the repeat reached the window
}

// The keys a computer's keyboard has beyond the simulated keyboard's own
// typing: the window acts on them, the key tester never hears of them.
TEST_F(SimulatedKeyInputTest, HomeEndAndTheKeypadReachTheWindowButNeverTheSimulatedKeyboard) {
  // X11 key codes: the Linux input code plus 8.
  type(Qt::Key_1, 87, QStringLiteral("1"), Qt::KeypadModifier);
  type(Qt::Key_Home, 110, {});
  type(Qt::Key_2, 88, QStringLiteral("2"), Qt::KeypadModifier);
  type(Qt::Key_End, 115, {});
  type(Qt::Key_3, 89, QStringLiteral("3"), Qt::KeypadModifier);
  type(Qt::Key_Enter, 104, QStringLiteral("\r"), Qt::KeypadModifier);
  for (const auto& [key, code] : {std::pair{Qt::Key_Insert, 118},
                                  {Qt::Key_NumLock, 77},
                                  {Qt::Key_ScrollLock, 78},
                                  {Qt::Key_Pause, 127},
                                  {Qt::Key_F14, 192}}) {
    type(key, static_cast<quint32>(code), {});
  }
  // Home moves the cursor to the start before 2 is typed and End moves it back before 3, so "1",
  // "21" and then "213"; Enter inserts nothing.
  EXPECT_EQ(edit->text(), QStringLiteral("213"));
  EXPECT_EQ(received(), Events{});
}

TEST_F(SimulatedKeyInputTest, AReleaseWithoutItsPressIsNotForwarded) {
  // The input forwards a release only for a key it has seen pressed.
  key(QEvent::KeyRelease, Qt::Key_C, 54, QStringLiteral("c"));
  EXPECT_EQ(received(), Events{});
}

TEST_F(SimulatedKeyInputTest, ReleasesHeldKeysWhenTheApplicationLosesTheFocus) {
  key(QEvent::KeyPress, Qt::Key_D, 40, QStringLiteral("d"));
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(qApp, &deactivate);
  key(QEvent::KeyRelease, Qt::Key_D, 40, QStringLiteral("d"));
  // One release only: the later KeyRelease of D adds no second 0x07 up.
  EXPECT_EQ(received(), (Events{{0x07, true}, {0x07, false}}));
}

TEST_F(SimulatedKeyInputTest, SuppressionKeepsKeysFromTheApplicationButNotFromTheKeyboard) {
  // Two nested suppressions, as two key tests would hold them.
  std::stop_source first;
  std::stop_source second;
  // Each thread runs the hook under a TaskContext carrying its own stop token, holding one
  // suppression until that token is stopped.
  const auto suppress = [hook = input.suppressionHook()](std::stop_token stop) {
    TaskContext context;
    context.stopToken = stop;
    TaskContext::Scope scope(std::move(context));
    hook();
  };
  std::jthread one(suppress, first.get_token());
  std::jthread two(suppress, second.get_token());
  // The threads take their suppressions asynchronously, so the count is polled rather than read at
  // once.
  ASSERT_TRUE(eventually([&] { return input.suppressionCount() == 2; }));

  type(Qt::Key_E, 26, QStringLiteral("e"));
  QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
  shortcut.ignore();
  // Sent ignored, the override comes back accepted, so Qt treats Ctrl+Q as taken by the widget.
  EXPECT_TRUE(QCoreApplication::sendEvent(edit, &shortcut));
  EXPECT_TRUE(shortcut.isAccepted());  // taken, so no shortcut fires
  first.request_stop();
  one.join();
  type(Qt::Key_F, 41, QStringLiteral("f"));
  EXPECT_EQ(edit->text(), QString());
  // With one hook released the count drops to 1 and F is still kept from the edit.
  EXPECT_EQ(input.suppressionCount(), 1);

  second.request_stop();
  two.join();
  EXPECT_FALSE(input.isSuppressing());
  type(Qt::Key_G, 42, QStringLiteral("g"));
  EXPECT_EQ(edit->text(), QStringLiteral("g"));
  // The keyboard heard E, F and G (0x08, 0x09, 0x0A) whether or not the window was suppressed.
  EXPECT_EQ(
      received(),
      (Events{
          {0x08, true}, {0x08, false}, {0x09, true}, {0x09, false}, {0x0A, true}, {0x0A, false}}));
}

}  // namespace
}  // namespace orvane
