/*
 * Checks that an AppKeyEventSuppression, while it lives, installs an AppKeyEventFilter on the
 * application. The filter swallows ordinary keys and application shortcuts but lets modifier keys
 * through, and it is removed when the suppression ends. The Window fixture gives a focused
 * KeyProbe that records each key it receives, and a Ctrl+Q action that counts its triggers. Each
 * test compares those two records before, during and after suppression. The fixture class drives
 * the same filter through the key tester's store, where suppressAppKeyEventsUntilStopped holds it
 * until the running task's stop token is requested.
 */
#include "OrvaneFeatures/KeyTest/Views/AppKeyEventFilter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Dependencies/KeyboardClient.hpp"
#include "OrvaneFeatures/KeyTest/KeyTestFeature.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyTestView.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "OrvaneFeaturesTests/KeyTest/KeyTestFakes.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using KTF = KeyTestFeature;

// A focusable widget that keeps the keys it is given.
class KeyProbe : public QWidget {
 public:
  // StrongFocus lets setFocus give the probe focus, so the key clicks sent by QTest reach its
  // keyPressEvent.
  KeyProbe() { setFocusPolicy(Qt::StrongFocus); }
  std::vector<int> keys;

 protected:
  // Only the key code is kept, not its modifiers, so a Ctrl+Q that reaches the probe shows up as
  // its Key_Control press.
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// A window with a focused probe and the application's Ctrl+Q.
struct Window {
  Window() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(probe);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // ApplicationShortcut lets Ctrl+Q fire whichever window has focus, so its count shows whether
    // the filter stops shortcuts across the whole application.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QAction::triggered, [this] { ++quits; });
    window.addAction(quit);
    window.show();
    probe->setFocus();
    // Processing events lets the show and the focus change settle before the first press.
    QApplication::processEvents();
  }

  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(probe, key, modifiers);
    // Processing after each click lets a queued shortcut activation run before the records are
    // read.
    QApplication::processEvents();
  }

  QWidget window;
  KeyProbe* probe = new KeyProbe;
  QAction* quit = new QAction(&window);
  int quits = 0;
};

// The filter is found as a child of qApp, so tests can see it installed or removed without holding
// a pointer to it.
bool filterInstalled() { return qApp->findChild<AppKeyEventFilter*>() != nullptr; }

TEST(AppKeyEventFilter, SwallowsKeysAndShortcutsButNotModifiersWhileItIsHeld) {
  Window window;
  // Ctrl+Q also presses Control, which the probe sees; the Q is the shortcut's.
  window.press(Qt::Key_A);
  window.press(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(window.probe->keys, (std::vector<int>{Qt::Key_A, Qt::Key_Control}));
  EXPECT_EQ(window.quits, 1);

  {
    const AppKeyEventSuppression suppression;  // on this, the application's thread: at once
    EXPECT_TRUE(filterInstalled());
    window.press(Qt::Key_B);
    window.press(Qt::Key_Q, Qt::ControlModifier);
    window.press(Qt::Key_Shift);
    EXPECT_EQ(window.probe->keys,
              (std::vector<int>{Qt::Key_A, Qt::Key_Control, Qt::Key_Control, Qt::Key_Shift}));
    // Still 1: under suppression the Q of Ctrl+Q reached neither the probe nor the action.
    EXPECT_EQ(window.quits, 1);
  }
  EXPECT_FALSE(filterInstalled());
  window.press(Qt::Key_C);
  window.press(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(window.probe->keys, (std::vector<int>{Qt::Key_A, Qt::Key_Control, Qt::Key_Control,
                                                  Qt::Key_Shift, Qt::Key_C, Qt::Key_Control}));
  EXPECT_EQ(window.quits, 2);
}

// The key tester as the application wires it: its suppression is the filter,
// held by an effect on a worker, and ends with the effect however that ends.
class SuppressionThroughTheKeyTester : public ::testing::Test {
 protected:
  SuppressionThroughTheKeyTester() {
    keys->access = InputMonitoringStatus::granted;
    auto dependencies = std::make_shared<Dependencies>();
    dependencies->keyTestClient = testing::FakeKeys::client(keys);
    dependencies->keyTestClient.suppressAppKeyEvents = [] {
      // Ties the suppression to the running effect's stop token, so the filter stays until that
      // token is requested.
      suppressAppKeyEventsUntilStopped(TaskContext::current().stopToken);
    };
    store.emplace(KTF::State(KeyboardClient::previewKeyboard()), KTF(dependencies),
                  StoreOptions{.postToMain = qtMainThreadPost()});
  }

  std::shared_ptr<testing::FakeKeys> keys = std::make_shared<testing::FakeKeys>();
  std::optional<Store<KTF>> store;
};

TEST_F(SuppressionThroughTheKeyTester, KeysReachTheFocusedWidgetAgainOnceTheCaptureIsCancelled) {
  Window window;
  store->send(KTF::Task{});
  // The effect runs on a worker, so the test waits for the install instead of checking at once.
  ASSERT_TRUE(QTest::qWaitFor(filterInstalled));
  window.press(Qt::Key_A);
  window.press(Qt::Key_Q, Qt::ControlModifier);
  // Only the modifier of Ctrl+Q came through.
  EXPECT_EQ(window.probe->keys, std::vector<int>{Qt::Key_Control});
  EXPECT_EQ(window.quits, 0);

  // ViewDisappeared cancels the capture, and the filter's removal is again asynchronous, hence the
  // wait.
  store->send(KTF::ViewDisappeared{});
  ASSERT_TRUE(QTest::qWaitFor([] { return !filterInstalled(); }));
  window.press(Qt::Key_A);
  window.press(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(window.probe->keys, (std::vector<int>{Qt::Key_Control, Qt::Key_A, Qt::Key_Control}));
  EXPECT_EQ(window.quits, 1);
}

TEST_F(SuppressionThroughTheKeyTester, ClosingOrDestroyingThePageRemovesTheFilter) {
  // Each pass builds a fresh KeyTestView over the same store. Closing hides the page and deleting
  // destroys it, and either must end the capture and remove the filter.
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    auto* page = new KeyTestView(store->view());
    page->show();
    ASSERT_TRUE(QTest::qWaitFor(filterInstalled));
    if (destroy) {
      delete page;
    } else {
      page->close();
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return !filterInstalled(); }));
    EXPECT_FALSE(store->state().isCapturing);
    // A closed page is only hidden, so it is deleted here after the checks.
    if (!destroy) delete page;
  }
}

}  // namespace
}  // namespace orvane
