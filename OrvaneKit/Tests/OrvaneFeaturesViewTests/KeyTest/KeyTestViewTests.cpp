/*
 * Exercises KeyTestView over a store built from the real KeyTestFeature wrapped in
 * RecordingFeature, whose shared action list lets each test count what the page sent. FakeKeys
 * stands in for the keyboard client and tallies the calls it receives. The page helper rebuilds
 * the store and the view for each given state. The destructor tears down the view before the
 * store. Tests find widgets by object name and check the access prompt, counters, log, toolbar,
 * show and hide lifecycle, canvas geometry and rendered colours, and some write screenshots.
 */
#include "OrvaneFeatures/KeyTest/Views/KeyTestView.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Dependencies/KeyboardClient.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyCapView.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyboardCanvas.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "OrvaneFeaturesTests/KeyTest/KeyTestFakes.hpp"
#include "Support/RecordingFeature.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::keytestviewtest {
namespace {

using namespace viewtest;
using KTF = KeyTestFeature;
using S = KTF::State;
using Recording = RecordingFeature<KTF>;

// Keyboard-page usage 0x04; the log test below shows it logged as "A".
constexpr HIDUsage kA = HIDUsage::keyboard(0x04);

// The preview keyboard's state, which has a layout, so shown->canvas() is non-null for it.
S tarok75() { return S(KeyboardClient::previewKeyboard()); }

S withoutLayout() {
  KeyboardSummary unknown = KeyboardClient::previewKeyboard();
  // Changing only the product ID gives a model with no layout, so the canvas is null and a
  // placeholder shows.
  unknown.id.productID = 0x7777;
  unknown.product = "Unknown Board";
  return S(unknown);
}

// A key tester page over a store that records what reaches it.
class KeyTestViewTest : public ::testing::Test {
 protected:
  KeyTestViewTest() {
    auto dependencies = std::make_shared<Dependencies>();
    dependencies->keyTestClient = testing::FakeKeys::client(keys);
    dependencies_ = dependencies;
  }

  KeyTestView* page(S state) {
    // RecordingFeature copies each action into its shared list; the pointer is kept so sent() can
    // read it through the store.
    Recording feature{KTF(dependencies_)};
    actions = feature.actions;
    store.emplace(std::move(state), std::move(feature),
                  StoreOptions{.postToMain = qtMainThreadPost()});
    // The old page is dropped before a new one is built over the new store.
    view.reset();
    view = std::make_unique<KeyTestView>(store->view());
    return view.get();
  }

  template <class Case>
  std::size_t sent() const {
    std::size_t count = 0;
    // Counts recorded actions holding the given variant alternative; because actions is replaced
    // in each page() call, only the latest store's actions count.
    for (const auto& action : *actions) count += std::holds_alternative<Case>(action) ? 1 : 0;
    return count;
  }

  std::shared_ptr<testing::FakeKeys> keys = std::make_shared<testing::FakeKeys>();
  std::shared_ptr<const Dependencies> dependencies_;
  std::shared_ptr<std::vector<KTF::Action>> actions;
  std::optional<Store<Recording>> store;
  std::unique_ptr<KeyTestView> view;

  // View first: the page holds a view of the store and must go before it.
  ~KeyTestViewTest() override {
    view.reset();
    store.reset();
  }
};

// Returns an empty string when no label has that name, so a missing label fails the comparison
// instead of crashing.
QString text(QWidget* root, const char* name) {
  auto* label = find<QLabel>(root, QString::fromLatin1(name));
  return label ? label->text() : QString();
}

TEST_F(KeyTestViewTest, ThePromptStandsUntilAccessIsGrantedAndItsButtonsAsk) {
  for (const auto access : {InputMonitoringStatus::undetermined, InputMonitoringStatus::denied,
                            InputMonitoringStatus::granted}) {
    S state = tarok75();
    state.access = access;
    auto* shown = page(state);
    // The prompt is hidden only when access is granted; undetermined and denied both show it.
    EXPECT_EQ(!find(shown, "keytest.access")->isHidden(), access != InputMonitoringStatus::granted);
  }
  S denied = tarok75();
  denied.access = InputMonitoringStatus::denied;
  auto* shown = page(denied);
  // On Linux the permission is the udev rule: no text names macOS' pane.
  for (const char* name : {"keytest.access.title", "keytest.access.detail"}) {
    EXPECT_TRUE(text(shown, name).contains(QStringLiteral("udev"))) << name;
    EXPECT_FALSE(text(shown, name).contains(QStringLiteral("输入监控"))) << name;
  }
  // Each button sends its action to the store, and the fake's tally shows the request and the
  // settings call were carried out; they may arrive after the click returns, hence waitFor.
  click(find<QAbstractButton>(shown, "keytest.requestAccess"));
  click(find<QAbstractButton>(shown, "keytest.openSettings"));
  EXPECT_EQ(sent<KTF::RequestAccessTapped>(), 1u);
  EXPECT_EQ(sent<KTF::OpenSettingsTapped>(), 1u);
  EXPECT_TRUE(keys->tally.waitFor("settings"));
  EXPECT_TRUE(keys->tally.waitFor("request"));
}

TEST_F(KeyTestViewTest, ARequestThatFindsAccessStillMissingSaysSo) {
  keys->access = InputMonitoringStatus::denied;
  // The fake answers the request without a grant, so the result line must appear, asynchronously,
  // saying access is still missing.
  keys->requestAnswer = false;
  S denied = tarok75();
  denied.access = InputMonitoringStatus::denied;
  auto* shown = page(denied);
  auto* result = find<QLabel>(shown, "keytest.access.result");
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->isHidden());
  click(find<QAbstractButton>(shown, "keytest.requestAccess"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !result->isHidden(); }, 5000));
  EXPECT_TRUE(result->text().startsWith(QStringLiteral("已重新检查，仍没有访问权限")))
      << result->text().toStdString();
  EXPECT_FALSE(find(shown, "keytest.access")->isHidden());
}

TEST_F(KeyTestViewTest, CountersStateAndErrorFollowTheState) {
  S state = tarok75();
  state.access = InputMonitoringStatus::granted;
  state.tested = {kA, HIDUsage::keyboard(0x16)};
  state.pressed = {kA};
  state.maxSimultaneous = 2;
  state.eventCount = 12345;
  // Markup in the error checks that it is shown as plain text, not rendered.
  state.captureError = "<b>键盘已断开</b>";
  auto* shown = page(state);
  // With a layout, the tested count is shown against the layout's total key count; without one,
  // only the count shows, as in the no-layout test.
  EXPECT_EQ(text(shown, "keytest.tested"), QStringLiteral("2 / %1").arg(tarok75().totalKeyCount()));
  EXPECT_EQ(text(shown, "keytest.pressed"), QStringLiteral("1"));
  EXPECT_EQ(text(shown, "keytest.max"), QStringLiteral("2"));
  EXPECT_EQ(text(shown, "keytest.events"), QStringLiteral("12345"));
  auto* error = find<Note>(shown, "keytest.error");
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->isHidden());
  auto* message = qobject_cast<QLabel*>(error->content());
  EXPECT_EQ(message->text(), QStringLiteral("<b>键盘已断开</b>"));
  EXPECT_EQ(message->textFormat(), Qt::PlainText);
  auto* capture = find<SymbolLabel>(shown, "keytest.state");
  EXPECT_EQ(capture->textLabel()->text(), QStringLiteral("未监听"));

  // A key event: the counters, the canvas and the log follow.
  store->send(KTF::KeyEvent{KeyEvent{HIDUsage::keyboard(0x16), true, 5}});
  // The 0x16 press adds a second held key and one more event.
  EXPECT_EQ(text(shown, "keytest.pressed"), QStringLiteral("2"));
  EXPECT_EQ(text(shown, "keytest.events"), QStringLiteral("12346"));
  // After the 0x16 press, cap 65 of the preview layout is drawn pressed.
  EXPECT_EQ(shown->canvas()->keyCap(65)->keyState(), KeyCapView::KeyState::pressed);
  const auto labels = findAll(shown, "keytest.log.label");
  // The log has logLimit label rows and hides those without an entry, so after one event only the
  // top row, the newest, is visible.
  ASSERT_EQ(labels.size(), static_cast<qsizetype>(S::logLimit));
  EXPECT_TRUE(labels[0]->isVisibleTo(shown));
  EXPECT_EQ(qobject_cast<QLabel*>(labels[0])->text(), QStringLiteral("S"));
  EXPECT_FALSE(labels[1]->isVisibleTo(shown));
}

TEST_F(KeyTestViewTest, AModelWithoutLayoutShowsThePlaceholderAndPlainCounts) {
  S state = withoutLayout();
  state.tested = {kA, HIDUsage::keyboard(0x16)};
  auto* shown = page(state);
  EXPECT_EQ(shown->canvas(), nullptr);
  EXPECT_TRUE(findAll(shown, "keytest.canvas").isEmpty());
  EXPECT_NE(findByAccessibleName(shown, QStringLiteral("该型号没有键位图")), nullptr);
  EXPECT_EQ(text(shown, "keytest.tested"), QStringLiteral("2"));
}

TEST_F(KeyTestViewTest, TheLogShowsEveryKeptEntryNewestFirst) {
  S state = tarok75();
  auto* shown = page(state);
  EXPECT_EQ(text(shown, "keytest.log.empty"), QStringLiteral("—"));
  EXPECT_TRUE(find(shown, "keytest.log")->isHidden());
  // Access is undetermined, so StartCapture starts nothing; a new page with isCapturing set is
  // built to show the capturing text instead.
  store->send(KTF::StartCapture{});  // access undetermined: nothing starts
  state.isCapturing = true;
  page(state);
  shown = view.get();
  EXPECT_EQ(text(shown, "keytest.log.empty"), QStringLiteral("按下键盘上的任意键…"));
  // 45 events with rising times, alternating press and release: odd indices are presses, so the
  // last one, 45, is a press of A.
  for (std::uint64_t index = 1; index <= 45; ++index) {
    store->send(KTF::KeyEvent{KeyEvent{kA, index % 2 == 1, index * 1000}});
  }
  const auto labels = findAll(shown, "keytest.log.label");
  int visible = 0;
  for (auto* label : labels) visible += label->isVisibleTo(shown) ? 1 : 0;
  // The 45 events are more than the log keeps, so exactly 40 rows show.
  EXPECT_EQ(visible, 40);
  EXPECT_FALSE(find(shown, "keytest.log")->isHidden());
  EXPECT_TRUE(find(shown, "keytest.log.empty")->isHidden());
  EXPECT_EQ(qobject_cast<QLabel*>(labels[0])->text(), QStringLiteral("A"));
}

TEST_F(KeyTestViewTest, TheToolbarSwitchesSuppressionAndResets) {
  S state = tarok75();
  auto* shown = page(state);
  auto* suppress = find<QAbstractButton>(shown, "keytest.suppress");
  ASSERT_NE(suppress, nullptr);
  // Suppression starts on in the preview state.
  EXPECT_TRUE(suppress->isChecked());
  click(suppress);
  // The toggle sends one BindingAction whose value() for suppressAppShortcuts is checked for null
  // before it is read.
  ASSERT_EQ(sent<BindingAction<S>>(), 1u);
  const auto& binding = std::get<BindingAction<S>>(actions->back());
  ASSERT_NE(binding.value(&S::suppressAppShortcuts), nullptr);
  EXPECT_FALSE(*binding.value(&S::suppressAppShortcuts));
  EXPECT_FALSE(suppress->isChecked());
  EXPECT_FALSE(store->state().suppressAppShortcuts);

  click(find<QAbstractButton>(shown, "keytest.reset"));
  EXPECT_EQ(sent<KTF::ResetTapped>(), 1u);
  EXPECT_TRUE(suppress->toolTip().contains(QStringLiteral("Ctrl+Q")));
}

TEST_F(KeyTestViewTest, ShowingStartsTheTesterAndHidingStopsIt) {
  keys->access = InputMonitoringStatus::granted;
  auto* shown = page(tarok75());
  shown->show();
  // Showing sends Task, and with access granted the fake capture opens asynchronously, so the
  // state is awaited.
  ASSERT_TRUE(QTest::qWaitFor([&] { return store->state().isCapturing; }));
  EXPECT_EQ(sent<KTF::Task>(), 1u);
  EXPECT_TRUE(keys->tally.waitFor("open"));
  shown->hide();
  // Hiding sends ViewDisappeared, and the store ends the capture at once; the fake's end call may
  // come later, hence waitFor.
  EXPECT_EQ(sent<KTF::ViewDisappeared>(), 1u);
  EXPECT_FALSE(store->state().isCapturing);
  EXPECT_TRUE(keys->tally.waitFor("end"));
  shown->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store->state().isCapturing; }));
  EXPECT_EQ(sent<KTF::Task>(), 2u);
  ASSERT_TRUE(keys->tally.waitFor("open", 2));
  view.reset();  // destroyed while on screen: it leaves too
  EXPECT_EQ(sent<KTF::ViewDisappeared>(), 2u);
  EXPECT_TRUE(keys->tally.waitFor("end", 2));
}

TEST_F(KeyTestViewTest, TheKeyboardKeepsItsProportionsCentredOnItsCard) {
  S state = tarok75();
  state.access = InputMonitoringStatus::granted;
  auto* shown = page(state);
  KeyboardCanvas* canvas = shown->canvas();
  ASSERT_NE(canvas, nullptr);
  const KeyboardLayout& layout = canvas->keyboardLayout();
  // Layout width over height, the ratio the canvas must keep at every size.
  const double proportions = layout.width() / layout.height();
  // The detail pane of a main window of its default size, a wider and a
  // shorter one.
  for (const QSize size : {QSize(890, 740), QSize(1300, 900), QSize(1000, 600)}) {
    // Encodes the size in one number, e.g. 890×740 traces as 8900740.
    SCOPED_TRACE(size.width() * 10000 + size.height());
    shown->resize(size);
    shown->show();
    QApplication::processEvents();
    ASSERT_GT(canvas->height(), 0);
    EXPECT_NEAR(static_cast<double>(canvas->width()) / canvas->height(), proportions, 0.03);
    // The canvas width is capped at 860, even in the 1300-wide pane.
    EXPECT_LE(canvas->width(), 860);
    // The keys fill the canvas: no band is left on either side of them.
    double right = 0;
    for (const auto& key : layout.keys()) {
      const KeyCapView* cap = canvas->keyCap(key.id);
      right = std::max(right, static_cast<double>(cap->geometry().right() + 1));
    }
    // The allowed gap is three layout units at the current scale plus one pixel, e.g. 7 pixels at
    // scale 2.
    EXPECT_NEAR(right, canvas->width(), canvas->scale() * 3 + 1);
    // Centred on the card.
    QWidget* card = canvas->parentWidget()->parentWidget();
    const int centre = canvas->mapTo(card, canvas->rect().center()).x();
    EXPECT_NEAR(centre, card->rect().center().x(), 2);
  }
}

TEST_F(KeyTestViewTest, TheEventListLiesOnItsCard) {
  S state = tarok75();
  state.access = InputMonitoringStatus::granted;
  auto* shown = page(state);
  // One press gives the log a single row, leaving empty list area below it to sample.
  store->send(KTF::KeyEvent{KeyEvent{HIDUsage::keyboard(0x04), true, 1'000'000'000}});
  QApplication::processEvents();
  shown->resize(1000, 900);
  auto* list = find<QScrollArea>(shown, QStringLiteral("keytest.log"));
  ASSERT_NE(list, nullptr);
  for (const auto look : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(static_cast<int>(look));
    const QImage image = render(shown, look);
    // Below the one row: the card's own surface, no block of another shade.
    const QPoint below = list->viewport()->mapTo(shown, QPoint(40, list->viewport()->height() - 6));
    EXPECT_TRUE(near(pixel(image, below.x(), below.y()), qColor(Theme::surface, look)))
        << pixel(image, below.x(), below.y()).name().toStdString();
  }
}

// A key without a name of its own is named by its usage ("0x000C/0x223"),
// which the log's column of names, fixed at 70, cannot hold: it ends in an
// ellipsis, never in the middle of a character, and the usage's text stands
// whole beside it. The column stays where it is as such names enter the log,
// on a keyboard without a layout and on one whose layout lacks the key, at
// the page's narrowest and at a wide window.
TEST_F(KeyTestViewTest, TheLogsNamesKeepTheirFixedColumnAndEndInAnEllipsisWhereTooLong) {
  // Keyboard usages mixed with consumer-page ones (0xE9, 0x223); 0x223's name is the one checked
  // for truncation.
  const std::vector<HIDUsage> usages{HIDUsage::keyboard(0x29),  HIDUsage::keyboard(0xE1),
                                     HIDUsage::keyboard(0x2C),  HIDUsage::consumer(0xE9),
                                     HIDUsage::consumer(0x223), HIDUsage::keyboard(0x46)};
  // The model without a layout and the preview model, each paired with the name of its screenshot
  // files.
  for (const auto& [state, name] : {std::pair{withoutLayout(), "keytest-unsupported"},
                                    std::pair{tarok75(), "keytest-tarok75-usages"}}) {
    SCOPED_TRACE(name);
    S capturing = state;
    capturing.access = InputMonitoringStatus::granted;
    capturing.isCapturing = true;
    keys->access = InputMonitoringStatus::granted;
    auto* shown = page(capturing);
    // The narrowest width the page's size hint allows.
    shown->resize(shown->minimumSizeHint().width(), 900);
    shown->show();
    std::uint64_t time = 1'000'000'000;
    const auto type = [&](HIDUsage usage) {
      for (const bool down : {true, false}) {
        // Each press and release is 12,345,678 later than the event before, so the entries stay in
        // order.
        time += 12'345'678;
        store->send(KTF::KeyEvent{KeyEvent{usage, down, time}});
      }
      // Layouts are settled after each key so label geometries are current when read.
      settleLayouts();
    };
    const auto labels = findAll(shown, "keytest.log.label");
    // Where the column stands while the log holds one short name.
    type(usages.front());
    // Captured while only one short name is logged, so later checks show that long names neither
    // moved nor widened the column.
    const QRect column = labels.front()->geometry();
    EXPECT_EQ(column.width(), 70);
    for (std::size_t index = 1; index < usages.size(); ++index) type(usages[index]);

    std::vector<const QLabel*> rows;
    for (auto* label : labels) {
      if (label->isVisibleTo(shown)) rows.push_back(qobject_cast<QLabel*>(label));
    }
    // Two rows per key: its press and its release.
    ASSERT_EQ(rows.size(), 2 * usages.size());
    // Newest first: the last key's release, its press, ... the first key's.
    // Each row's label is the key's name, or its start and an ellipsis;
    // assistive technology reads the whole name.
    for (std::size_t index = 0; index < rows.size(); ++index) {
      // index/2 maps rows back to keys in reverse: with six usages, rows 0 and 1 are usages[5] and
      // rows 2 and 3 are usages[4], consumer 0x223.
      const QString whole =
          QString::fromStdString(store->state().label(usages[usages.size() - 1 - index / 2]));
      const QString text = rows[index]->text();
      EXPECT_EQ(rows[index]->accessibleName(), whole);
      // Accepts the whole name, or at least one character followed by an ellipsis where the text
      // before the ellipsis is a prefix of the name.
      EXPECT_TRUE(text == whole ||
                  (text.endsWith(u'…') && text.size() > 1 && whole.startsWith(text.chopped(1))))
          << text.toStdString() << " for " << whole.toStdString();
    }
    // Row 2 is the release of consumer 0x223, the second-to-last key, whose name is only its usage
    // text.
    const QLabel* consumer = rows[2];
    EXPECT_EQ(consumer->accessibleName(), QStringLiteral("0x000C/0x223"));
    EXPECT_TRUE(consumer->text().endsWith(u'…')) << consumer->text().toStdString();
    // The usage's text form stands whole in the next column of that row.
    bool usageWhole = false;
    // Searches the labels in the row's parent, other than the name label itself, for one holding
    // the full usage text.
    for (auto* text : consumer->parentWidget()->findChildren<QLabel*>()) {
      usageWhole =
          usageWhole || (text != consumer && text->text() == QStringLiteral("0x000C/0x223"));
    }
    EXPECT_TRUE(usageWhole);

    for (const int width : {shown->minimumSizeHint().width(), 1000}) {
      SCOPED_TRACE(width);
      shown->resize(width, 900);
      settleLayouts();
      // Any text that cutTexts reports at this width fails the test, listed one per line.
      const QStringList faults = cutTexts(shown);
      EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
      // One column, fixed: every name starts and ends where the first did.
      for (const QLabel* row : rows) EXPECT_EQ(row->geometry(), column);
    }
    writeScreenshots(shown, QString::fromLatin1(name));
  }
}

TEST_F(KeyTestViewTest, Screenshots) {
  // A TAROK 75 in the middle of a test: some keys seen, A held.
  S state = tarok75();
  state.access = InputMonitoringStatus::granted;
  state.isCapturing = true;  // as it will be once the page's task has run
  keys->access = InputMonitoringStatus::granted;
  auto* shown = page(state);
  // Keyboard usages pressed and released in turn, ending with 0x04 held, which the canvas shows as
  // cap 64 pressed.
  const std::vector<std::pair<std::uint16_t, bool>> presses{
      {0x29, true},  {0x29, false}, {0x14, true},  {0x14, false}, {0x1A, true},
      {0x1A, false}, {0x08, true},  {0x08, false}, {0x2C, true},  {0x2C, false},
      {0xE1, true},  {0xE1, false}, {0x16, true},  {0x16, false}, {0x04, true}};
  std::uint64_t time = 1'000'000'000;
  for (const auto& [usage, down] : presses) {
    // 87,654,321 between events, so logged times differ.
    time += 87'654'321;
    store->send(KTF::KeyEvent{KeyEvent{HIDUsage::keyboard(usage), down, time}});
  }
  // A consumer key pressed 1,250,000 after the last keyboard event and released 9,000,000 after
  // it.
  store->send(KTF::KeyEvent{KeyEvent{HIDUsage::consumer(0xE9), true, time + 1'250'000}});
  store->send(KTF::KeyEvent{KeyEvent{HIDUsage::consumer(0xE9), false, time + 9'000'000}});
  shown->resize(1000, 900);
  writeScreenshots(shown, QStringLiteral("keytest-tarok75"));
  EXPECT_EQ(shown->canvas()->keyCap(64)->keyState(), KeyCapView::KeyState::pressed);

  // The access prompt and a failed capture on a model without a layout.
  S missing = withoutLayout();
  missing.access = InputMonitoringStatus::denied;
  missing.captureError = "找不到键盘的按键输入接口";
  // The fake is set to denied as well, matching the denied access in the shown state.
  keys->access = InputMonitoringStatus::denied;
  auto* prompt = page(missing);
  prompt->resize(1000, 640);
  writeScreenshots(prompt, QStringLiteral("keytest-access"));
}

}  // namespace
}  // namespace orvane::keytestviewtest
