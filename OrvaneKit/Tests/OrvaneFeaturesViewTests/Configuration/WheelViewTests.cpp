// The mouse wheel over a page's controls: it changes only the control the
// user has focused, and is left to the page over any other.

// The library's headers before Qt's: Qt defines "emit" as a macro.
#include "Configuration/RecordingStore.hpp"
#include "OrvaneFeatures/Configuration/Views/ConfigurationView.hpp"
#include "OrvaneFeatures/Dependencies/ConfigurationClient.hpp"
#include "OrvaneFeatures/Dependencies/KeyboardClient.hpp"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <memory>

#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::wheelviewtest {
namespace {

using namespace viewtest;
using CF = ConfigurationFeature;

// One notch of the wheel turned down over `widget`, as the application
// hands it to the widget under the pointer: whether the widget took it (a
// wheel nobody took goes on to the widget's parent, up to the page).
bool turnWheelOver(QWidget* widget) {
  const QPointF centre = QRectF(widget->rect()).center();
  QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
  return wheel.isAccepted();
}

// The lighting page of the preview keyboard with its configuration read, in
// a window too low to show it whole, active so that a control can hold the
// focus.
class WheelOverTheLightingPage : public ::testing::Test {
 protected:
  WheelOverTheLightingPage() {
    const auto& read = ConfigurationClient::previewConfiguration();
    CF::State state(KeyboardClient::previewKeyboard());
    state.configuration = Loadable<KeyboardConfiguration>::loaded(read);
    state.selectedProfile = read.activeProfile;
    state.editor = ProfileEditor::viewing(read.activeProfileConfig().settings());
    store = std::make_shared<ConfigurationStore>(std::move(state));
    window.resize(960, 500);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ConfigurationView(store));
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    store->sent.clear();  // the start-up task
  }

  QWidget window;
  std::shared_ptr<ConfigurationStore> store;
};

TEST_F(WheelOverTheLightingPage, AnUnfocusedControlLeavesTheWheelAndAFocusedOneTakesIt) {
  for (const char* name : {"config.speed", "config.deepSleep.slider"}) {
    SCOPED_TRACE(name);
    auto* slider = find<QAbstractSlider>(&window, name);
    ASSERT_NE(slider, nullptr);
    ASSERT_FALSE(slider->hasFocus());
    const int value = slider->value();
    EXPECT_FALSE(turnWheelOver(slider));
    EXPECT_EQ(slider->value(), value);
    EXPECT_TRUE(store->sent.empty()) << store->sentNames().front();

    // Focused (by a click or the keyboard), it is the user's to turn. (The
    // store keeps its state, so the slider shows the old value again.)
    slider->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(slider->hasFocus());
    turnWheelOver(slider);
    EXPECT_EQ(store->sentOf<CF::Edit>().size(), 1u);
    store->sent.clear();
    slider->clearFocus();
  }
}

// A click gives a slider the focus, the speed's stepped slider as the sleep
// timers' (it took none, and the wheel went on scrolling the page over the
// slider just clicked): then the wheel turns it.
TEST_F(WheelOverTheLightingPage, AClickedSliderTakesTheWheel) {
  for (const char* name : {"config.speed", "config.deepSleep.slider"}) {
    SCOPED_TRACE(name);
    auto* slider = find<QAbstractSlider>(&window, name);
    ASSERT_NE(slider, nullptr);
    ASSERT_FALSE(slider->hasFocus());
    click(slider);
    EXPECT_TRUE(slider->hasFocus());
    store->sent.clear();  // what the click set
    turnWheelOver(slider);
    EXPECT_EQ(store->sentOf<CF::Edit>().size(), 1u);
    store->sent.clear();
    window.setFocus(Qt::OtherFocusReason);
  }
}

// Combo and spin boxes, which Qt lets the wheel focus, take the focus only
// from a click or the keyboard, and then the wheel.
TEST(WheelOverControls, ComboAndSpinBoxesTakeTheWheelOnlyOnceFocused) {
  ScrollPage page;
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
  combo->setCurrentIndex(1);
  auto* spin = new QSpinBox;
  spin->setRange(0, 10);
  spin->setValue(5);
  page.addSection(combo);
  page.addSection(spin);
  page.resize(400, 300);
  page.show();
  page.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

  const struct {
    QWidget* control;
    std::function<int()> value;
  } controls[] = {{combo, [&] { return combo->currentIndex(); }},
                  {spin, [&] { return spin->value(); }}};
  for (const auto& item : controls) {
    SCOPED_TRACE(item.control->metaObject()->className());
    EXPECT_EQ(item.control->focusPolicy(), Qt::StrongFocus);
    // The window gave its first control the focus: the page has it now.
    page.setFocus(Qt::MouseFocusReason);
    const int value = item.value();
    EXPECT_FALSE(turnWheelOver(item.control));
    EXPECT_EQ(item.value(), value);
    EXPECT_FALSE(item.control->hasFocus());

    item.control->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(turnWheelOver(item.control));
    EXPECT_NE(item.value(), value);
  }
}

// The focus a window hands out by itself is not the user's choice: the first
// control of a window that opens, and the one it gives the focus back to
// when it is shown again, leave the wheel to the page. A click, or Tab or
// Backtab that the user pressed, makes a control the user's, and it stays
// so while its window is only inactive.
TEST(WheelOverControls, OnlyAFocusTheUserGaveLetsTheWheelChangeAControl) {
  const struct {
    const char* name;
    std::function<QWidget*()> make;
    std::function<int(QWidget*)> value;
  } controls[] = {
      {"combo box",
       [] {
         auto* combo = new QComboBox;
         for (int item = 0; item < 10; ++item) combo->addItem(QString::number(item));
         return combo;
       },
       [](QWidget* control) { return static_cast<QComboBox*>(control)->currentIndex(); }},
      {"spin box",
       [] {
         auto* spin = new QSpinBox;
         spin->setRange(0, 10);
         spin->setValue(5);
         return spin;
       },
       [](QWidget* control) { return static_cast<QSpinBox*>(control)->value(); }},
      {"slider",
       [] {
         auto* slider = new QSlider(Qt::Horizontal);
         slider->setRange(0, 100);
         slider->setValue(50);
         return slider;
       },
       [](QWidget* control) { return static_cast<QSlider*>(control)->value(); }},
      {"tab bar",
       [] {
         auto* tabs = new QTabBar;
         for (int tab = 0; tab < 10; ++tab) tabs->addTab(QString::number(tab));
         return tabs;
       },
       [](QWidget* control) { return static_cast<QTabBar*>(control)->currentIndex(); }},
  };
  for (const auto& item : controls) {
    SCOPED_TRACE(item.name);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* control = item.make();
    layout->addWidget(control);
    auto* other = new QLineEdit;
    layout->addWidget(other);
    const auto open = [&] {
      window.show();
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    };
    const auto wheelChanges = [&] {
      const int before = item.value(control);
      turnWheelOver(control);
      return item.value(control) != before;
    };

    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(control->hasFocus()) << "the window gave its first control the focus";
    EXPECT_FALSE(wheelChanges());
    control->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(wheelChanges());

    // Reached with Backtab or Tab, pressed by the user (from the field, the
    // window's focus chain goes round to the control either way).
    const auto reachWith = [&](Qt::Key key) {
      other->setFocus(Qt::MouseFocusReason);
      pressKey(other, key);
      ASSERT_TRUE(control->hasFocus());
    };
    ASSERT_NO_FATAL_FAILURE(reachWith(Qt::Key_Backtab));
    EXPECT_TRUE(wheelChanges());
    ASSERT_NO_FATAL_FAILURE(reachWith(Qt::Key_Tab));
    EXPECT_TRUE(wheelChanges());
    // After a click Qt may hand the focus on as if Tab had been pressed:
    // not the user's.
    clickAt(&window, QPoint(1, 1));
    other->setFocus(Qt::MouseFocusReason);
    control->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(wheelChanges());
    // Clicked.
    other->setFocus(Qt::MouseFocusReason);
    control->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(wheelChanges());
    // A combo box's list, opened and closed again, leaves it the user's.
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      combo->showPopup();
      QApplication::processEvents();
      ASSERT_FALSE(combo->hasFocus());
      combo->hidePopup();
      QApplication::processEvents();
      ASSERT_TRUE(combo->hasFocus());
      EXPECT_TRUE(wheelChanges());
    }

    // Another window active for a while: still the user's.
    QWidget elsewhere;
    const auto leave = [&] {
      elsewhere.show();
      elsewhere.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    };
    ASSERT_NO_FATAL_FAILURE(leave());
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(control->hasFocus());
    EXPECT_TRUE(wheelChanges());

    // Closed and opened again: the focus the window gives back is the
    // window's, also when the user had chosen the control.
    ASSERT_NO_FATAL_FAILURE(reachWith(Qt::Key_Backtab));
    ASSERT_NO_FATAL_FAILURE(leave());
    window.hide();
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(control->hasFocus());
    EXPECT_FALSE(wheelChanges());
  }
}

}  // namespace
}  // namespace orvane::wheelviewtest
