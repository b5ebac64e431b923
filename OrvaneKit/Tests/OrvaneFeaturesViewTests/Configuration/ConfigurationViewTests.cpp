// The configuration screen over a recording store: what each state shows and
// which action each gesture sends.

// The library's headers before Qt's: Qt defines "emit" as a macro.
#include "Configuration/RecordingStore.hpp"
#include "OrvaneFeatures/Configuration/Views/BannerView.hpp"
#include "OrvaneFeatures/Configuration/Views/ConfigurationView.hpp"
#include "OrvaneFeatures/Dependencies/ConfigurationClient.hpp"
#include "OrvaneFeatures/Dependencies/KeyboardClient.hpp"
#include "OrvaneFeatures/Dependencies/PresetClient.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneFeatures/Configuration/Views/PresetDocument.hpp"
#include "OrvaneFeatures/DesignSystem/Views/FilePanel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::configurationviewtest {
namespace {

using namespace viewtest;
using CF = ConfigurationFeature;
using State = CF::State;
using Names = std::vector<std::string>;

// The preview keyboard (TAROK 75: wireless, RGB, sleep timers) with the
// preview configuration read, its active profile shown and the preview
// preset listed.
State previewState() {
  // The selected profile and the editor both come from the read's active profile, so the screen
  // opens on that profile with nothing edited. The preset list holds one entry, the preview
  // preset.
  const auto& read = ConfigurationClient::previewConfiguration();
  State state(KeyboardClient::previewKeyboard());
  state.configuration = Loadable<KeyboardConfiguration>::loaded(read);
  state.selectedProfile = read.activeProfile;
  state.editor = ProfileEditor::viewing(read.activeProfileConfig().settings());
  state.presets = Loadable<std::vector<ProfilePreset>>::loaded({PresetClient::previewPreset()});
  return state;
}

// Keeps every field of the preview keyboard except the product ID, so a test can move the screen
// to another model while the rest of the state stays as it was.
KeyboardSummary keyboardOf(std::uint16_t productID) {
  KeyboardSummary keyboard = KeyboardClient::previewKeyboard();
  keyboard.id.productID = productID;
  return keyboard;
}

// Each test builds its screen through show(). The view is created as a child of the window, so the
// window's unique_ptr deletes both when the fixture is destroyed.
class ConfigurationViewTest : public ::testing::Test {
 protected:
  // Builds the screen over `state` in a window of its own.
  ConfigurationView* show(State state) {
    // A new store on each call, so actions sent before a show() never carry into the next one.
    store = std::make_shared<ConfigurationStore>(std::move(state));
    window = std::make_unique<QWidget>();
    // The tab-order test later lowers this to 560 so that the page has to scroll.
    window->resize(960, 1200);
    auto* layout = new QVBoxLayout(window.get());
    // With zero margins the view fills the window, so window->width() is also the view's width in
    // the banner checks.
    layout->setContentsMargins(0, 0, 0, 0);
    view = new ConfigurationView(store, window.get());
    layout->addWidget(view);
    window->show();
    // Showing the view makes it send its start-up task (see
    // StartsItsTaskWhenShownAndCancelsItWhenHidden). Processing events first lets that action
    // arrive before the clear below, so every test starts with an empty sent list.
    QApplication::processEvents();
    store->sent.clear();  // the start-up task
    return view;
  }
  // The store applies the edit and notifies the view, then settleLayouts runs before the test
  // reads any geometry or widget state.
  void change(const std::function<void(State&)>& edit) {
    store->change(edit);
    settleLayouts();
  }

  std::shared_ptr<ConfigurationStore> store;
  std::unique_ptr<QWidget> window;
  // Not owned here: the window deletes it as its child.
  ConfigurationView* view = nullptr;
};

// The banner must sit in its own row between the toolbar and the page for every kind of message,
// push the content down by its height, and never widen the window, even for one long word.
TEST_F(ConfigurationViewTest, TheBannerIsAFullWidthRowBetweenTheToolbarAndTheContent) {
  show(previewState());
  QWidget* toolbar = find(view, "config.toolbar");
  auto* content = view->findChild<QStackedWidget*>();
  auto* banner = view->findChild<BannerView*>();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_NE(content, nullptr);
  ASSERT_NE(banner, nullptr);
  // QRect::bottom() is the last row inside the toolbar, so +1 is the first row below it. For
  // example, a toolbar at y 0 with height 48 has bottom 47, which gives a below of 48.
  const int below = toolbar->geometry().bottom() + 1;
  EXPECT_FALSE(shown(banner));
  EXPECT_EQ(content->y(), below) << "a hidden banner takes no room";

  // A file's name of one word without a place to break it.
  std::string name = "Aurora";
  // "Aurora" plus 16 copies of a 13-letter word gives 6 + 208 = 214 letters with no space, so the
  // label has nowhere to wrap.
  for (int index = 0; index < 16; ++index) name += "BorealisNight";
  const int width = window->width();
  const struct {
    const char* kind;
    CF::Banner banner;
  } cases[] = {
      {"success", CF::Banner{"已写入配置 2", false}},
      {"error", CF::Banner{"写入失败：键盘没有回应", true}},
      {"a long name", CF::Banner{"已导入预设「" + name + "」", false}},
  };
  // The success, error and long-name banners must all produce the same layout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    change([&](State& s) { s.banner = c.banner; });
    ASSERT_TRUE(shown(banner));
    // The banner spans the full width of the view directly under the toolbar, and the content
    // starts exactly one banner height lower.
    EXPECT_EQ(banner->geometry(), QRect(0, below, view->width(), banner->height()));
    EXPECT_EQ(content->y(), below + banner->height());
    EXPECT_EQ(window->width(), width);
    // The window's minimum width stays below its current width, so not even the unbreakable name
    // forces the window wider.
    EXPECT_LT(window->minimumSizeHint().width(), width);
  }

  // Resetting the banner gives its row back: the content returns to just under the toolbar.
  change([](State& s) { s.banner.reset(); });
  EXPECT_EQ(content->y(), below);
}

// The view here has no parent and is not yet shown, so sending anything must wait for show().
TEST_F(ConfigurationViewTest, StartsItsTaskWhenShownAndCancelsItWhenHidden) {
  store = std::make_shared<ConfigurationStore>(State(KeyboardClient::previewKeyboard()));
  ConfigurationView screen(store);
  EXPECT_TRUE(store->sent.empty());
  screen.show();
  QApplication::processEvents();
  // take() returns the names and clears the list, so exactly one Task action went out when the
  // view was shown.
  EXPECT_EQ(store->take(), Names{"ConfigurationFeature::Task"});
}

TEST_F(ConfigurationViewTest, EachLoadStateHasItsContentBelowTheBannerAndTheToolbar) {
  // A state holding only the keyboard: no configuration read yet, so the stacked content shows the
  // loading page.
  show(State(KeyboardClient::previewKeyboard()));
  auto* content = view->findChild<QStackedWidget*>();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->currentWidget(), find(view, "config.loading"));
  EXPECT_FALSE(shown(find(view, "savebar.status")));
  EXPECT_TRUE(find(view, "config.reload")->isEnabled());

  // A failed read while disconnected shows the failed page and the error banner. Retry and reload
  // are both disabled because there is no keyboard to ask.
  change([](State& s) {
    s.configuration = Loadable<KeyboardConfiguration>::failed("键盘没有回应");
    s.banner = CF::Banner{"刷新失败：键盘没有回应", true};
    s.isConnected = false;
  });
  EXPECT_EQ(content->currentWidget(), find(view, "config.failed"));
  EXPECT_TRUE(shown(find(view, "banner.error")));
  EXPECT_FALSE(find(view, "config.retry")->isEnabled());
  EXPECT_FALSE(find(view, "config.reload")->isEnabled());
  EXPECT_EQ(find<QLabel>(view, "config.failureMessage")->text(), QStringLiteral("键盘没有回应"));

  // Once reconnected, retry can be clicked again. The two clicks send Refresh and DismissBanner in
  // click order.
  change([](State& s) { s.isConnected = true; });
  click(find(view, "config.retry"));
  click(find(view, "banner.dismiss"));
  EXPECT_EQ(store->take(),
            (Names{"ConfigurationFeature::Refresh", "ConfigurationFeature::DismissBanner"}));

  // Replacing the whole state with the loaded preview swaps the failed page for the content. The
  // banner disappears because previewState sets none.
  change([](State& s) { s = previewState(); });
  EXPECT_NE(content->currentWidget(), find(view, "config.loading"));
  EXPECT_FALSE(shown(find(view, "banner.error")));
  EXPECT_TRUE(shown(find(view, "profile.card.0")));
  EXPECT_TRUE(shown(find(view, "config.effect.3")));
  EXPECT_TRUE(shown(find(view, "config.sleep.slider")));
  EXPECT_TRUE(shown(find(view, "preset.name")));
}

TEST_F(ConfigurationViewTest, TheToolbarAndThePresetLibraryFollowWhatTheModelOffers) {
  show(previewState());
  EXPECT_TRUE(find(view, "config.import")->isEnabled());

  // Outside the catalog: importing stays possible, there is no library.
  change([](State& s) { s.keyboard = keyboardOf(0x7777); });
  EXPECT_TRUE(find(view, "config.import")->isEnabled());
  EXPECT_FALSE(find(view, "config.reload")->isEnabled());
  EXPECT_FALSE(shown(find(view, "preset.name")));

  // A model without lighting and sleep timers has nothing a preset sets.
  change([](State& s) { s.keyboard = keyboardOf(0x0077); });
  EXPECT_FALSE(find(view, "config.import")->isEnabled());
  EXPECT_FALSE(shown(find(view, "preset.name")));
  EXPECT_FALSE(shown(find(view, "config.effect.3")));
  EXPECT_FALSE(shown(find(view, "config.sleep.slider")));
}

TEST_F(ConfigurationViewTest, TheSaveBarShowsPendingEditsAndWritesThemWithCtrlS) {
  show(previewState());
  EXPECT_FALSE(shown(find(view, "savebar.save")));

  // One field edited (brightness set to 1) makes the status count one pending change.
  change([](State& s) { s.editor->update([](ProfileSettings& p) { p.brightness = 1; }); });
  auto* status = find<QLabel>(view, "savebar.status");
  EXPECT_TRUE(shown(status));
  EXPECT_EQ(status->text(), QStringLiteral("1 项修改尚未写入键盘"));
  auto* save = find<QAbstractButton>(view, "savebar.save");
  EXPECT_TRUE(save->isEnabled());

  // The key click is sent to the window only after it is active, so the shortcut can reach it.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The key press and the click go out in order: SaveTapped from Ctrl+S, then DiscardTapped.
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
  click(find(view, "savebar.discard"));
  EXPECT_EQ(store->take(),
            (Names{"ConfigurationFeature::SaveTapped", "ConfigurationFeature::DiscardTapped"}));

  // Away from the keyboard nothing is written, by button or by key.
  change([](State& s) { s.isConnected = false; });
  EXPECT_FALSE(save->isEnabled());
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
  click(save);
  EXPECT_TRUE(store->take().empty());

  // A write in flight keeps the bar, which still takes further edits.
  change([](State& s) {
    s.isConnected = true;
    s.editor->beginSave({}, std::nullopt);
    s.savingPatch = ProfilePatch(s.editor->current(), {ProfileField::brightness});
  });
  EXPECT_EQ(status->text(), QStringLiteral("正在配置键盘…可继续编辑"));
  // With a write in progress the save button stays disabled even though the editor still has
  // changes.
  EXPECT_FALSE(save->isEnabled());  // nothing beyond the running write
}

TEST_F(ConfigurationViewTest, TheNameFieldReportsEveryKeystrokeAndReturnSaves) {
  show(previewState());
  auto* name = find<QLineEdit>(view, "preset.name");
  // The typed character goes out as a binding action on the state, and Return then sends
  // SavePresetTapped, in that order.
  typeText(name, QStringLiteral("夜"));
  pressKey(name, Qt::Key_Return);
  EXPECT_EQ(store->take(), (Names{"BindingAction<ConfigurationFeature::State>",
                                  "ConfigurationFeature::SavePresetTapped"}));
  // The field shows the state's name, whatever was typed.
  change([](State& s) { s.presetName = "晨光"; });
  EXPECT_EQ(name->text(), QStringLiteral("晨光"));
}

TEST_F(ConfigurationViewTest, CardsSelectAndActivateProfilesWhileTheStripIsEnabled) {
  show(previewState());
  // Card 2 sends SelectProfile 2 and activate-0 sends ActivateProfile 0. Neither action is
  // applied, so the preview's active profile 1 stays current and stays the one being edited.
  click(find(view, "profile.card.2"));
  click(find(view, "profile.activate.0"));
  EXPECT_EQ(store->sentOf<CF::SelectProfile>().at(0).profile, 2);
  EXPECT_EQ(store->sentOf<CF::ActivateProfile>().at(0).profile, 0);
  // The current profile's card shows its current marker in place of an activate button.
  EXPECT_TRUE(shown(find(view, "profile.current.1")));
  EXPECT_FALSE(shown(find(view, "profile.activate.1")));
  EXPECT_EQ(find(view, "profile.card.1")->accessibleDescription(), QStringLiteral("编辑中"));
  store->sent.clear();

  // While disconnected, the same two clicks send nothing.
  change([](State& s) { s.isConnected = false; });
  click(find(view, "profile.card.2"));
  click(find(view, "profile.activate.0"));
  EXPECT_TRUE(store->sent.empty());
}

// Tab goes from control to control through the lighting page in the order
// it shows them, each scrolled into view and marked: the page itself is no
// stop (the focus showed nowhere on it, and the arrow keys scrolled it), and
// the controls that come with the configuration read and the presets (the
// profile cards' buttons, the effects, the presets' rows) stand where they
// show, not after everything else. The window is too low for the whole
// page, which has to scroll.
TEST_F(ConfigurationViewTest, TabStopsOnlyOnControlsInTheirOrderOnScreen) {
  // The screen opens with the configuration and the presets still loading, and both arrive after
  // the window is active. The controls built late must still take their on-screen place in the tab
  // order.
  State loading = previewState();
  loading.configuration = Loadable<KeyboardConfiguration>::loading();
  loading.presets = Loadable<std::vector<ProfilePreset>>::loading();
  show(loading);
  // At 560 pixels high the whole page cannot fit, so reaching some stops requires scrolling.
  window->resize(960, 560);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  change([](State& s) { s = previewState(); });
  // One edit: the save bar below the page.
  change([](State& s) { s.editor->update([](ProfileSettings& p) { p.brightness = 1; }); });
  auto* page = view->findChild<ScrollPage*>();
  ASSERT_NE(page, nullptr);
  // True for widgets inside the page's scrolled column, as opposed to the toolbar or the save bar.
  const auto onPage = [&](QWidget* widget) { return page->columnWidget()->isAncestorOf(widget); };

  // From the window round to the first stop again.
  window->setFocus(Qt::OtherFocusReason);
  std::vector<QRect> placesOnPage;
  const std::vector<QWidget*> stops = tabStops([&](QWidget* focused) {
    SCOPED_TRACE(focused->metaObject()->className() +
                 (" " + focused->accessibleName().toStdString()));
    // No scroll area is ever a stop, the page included.
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(focused), nullptr);
    const QRect inWindow(focused->mapTo(window.get(), QPoint(0, 0)), focused->size());
    // A control on the page must lie within the page's viewport as seen from the window, that is,
    // scrolled into view. A control off the page only has to lie within the window.
    const QRect shown = onPage(focused) ? QRect(page->viewport()->mapTo(window.get(), QPoint(0, 0)),
                                                page->viewport()->size())
                                        : window->rect();
    EXPECT_TRUE(shown.contains(inWindow)) << "out of view";
    if (!onPage(focused)) return;
    // Positions are taken in the column's own coordinates, which do not move as the page scrolls,
    // so readsAfter can compare each stop with the previous one.
    const QRect place(focused->mapTo(page->columnWidget(), QPoint(0, 0)), focused->size());
    if (!placesOnPage.empty()) {
      EXPECT_TRUE(readsAfter(placesOnPage.back(), place)) << "before the previous stop";
    }
    placesOnPage.push_back(place);
  });

  // The toolbar's buttons, the page and the save bar's, in this order, with
  // every control of the page.
  const auto name = [](QWidget* widget) { return widget->objectName().toStdString(); };
  // At least the two toolbar buttons plus the two save-bar buttons.
  ASSERT_GE(stops.size(), 4u);
  EXPECT_EQ(name(stops[0]), "config.import");
  EXPECT_EQ(name(stops[1]), "config.reload");
  const auto firstAfterPage =
      std::find_if(stops.begin() + 2, stops.end(), [&](QWidget* stop) { return !onPage(stop); });
  // Every stop from index 2 up to the first one off the page is on the page. That index therefore
  // equals 2 plus the number of page stops recorded.
  EXPECT_EQ(static_cast<std::size_t>(firstAfterPage - stops.begin()), 2 + placesOnPage.size());
  std::vector<std::string> after;
  for (auto stop = firstAfterPage; stop != stops.end(); ++stop) after.push_back(name(*stop));
  EXPECT_EQ(after, (std::vector<std::string>{"savebar.discard", "savebar.save"}));
  // Every visible, enabled control on the page that accepts Tab focus must appear somewhere among
  // the stops.
  for (QWidget* control : page->findChildren<QWidget*>()) {
    if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(page) &&
        control->isEnabled()) {
      EXPECT_NE(std::find(stops.begin(), stops.end(), control), stops.end())
          << name(control) << " is no stop";
    }
  }

  // Each marked where it is.
  expectFocusMarked(window.get(), stops);
  // The selected effect, whose outline is in the ring's colour, and a
  // sleep timer's slider.
  for (const auto& [control, screenshot] :
       {std::pair{"config.effect.0", "config-focus-selected-effect"},
        std::pair{"config.sleep.slider", "config-focus-sleep-slider"}}) {
    // Focusing the control with TabFocusReason before the screenshot captures its focus mark as
    // keyboard navigation would show it.
    find(view, control)->setFocus(Qt::TabFocusReason);
    writeScreenshots(window.get(), screenshot);
  }
}

TEST_F(ConfigurationViewTest, TheAlertShowsItsButtonsInOrderAndSendsTheChosenOne) {
  show(previewState());
  const ProfilePreset& preset = PresetClient::previewPreset();
  // deleteAlert builds the alert for the preview preset, and the view opens its box.
  change([&](State& s) { s.alert = CF::deleteAlert(preset); });
  AlertDialog* box = view->alertBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), QStringLiteral("删除预设「夜间蓝光」？"));
  QStringList titles;
  // Buttons are read in order by accessible name: the confirming button first, then the cancel
  // button.
  for (auto* button : box->buttons()) titles << button->accessibleName();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("删除"), QStringLiteral("取消")}));
  // The first button sends one Alert action carrying ConfirmDelete with the preset's id.
  click(box->buttons().at(0));
  QApplication::processEvents();
  ASSERT_EQ(store->sentOf<CF::Alert>().size(), 1u);
  EXPECT_EQ(store->sentOf<CF::Alert>()[0].action,
            (PresentationAction<CF::AlertAction>{CF::AlertAction{CF::ConfirmDelete{preset.id}}}));

  // The discard alert's cancel button, like Escape, only dismisses.
  store->sent.clear();
  // Resetting the alert first closes the delete box, so the discard alert opens a new box, which
  // is looked up again below.
  change([](State& s) { s.alert.reset(); });
  change([](State& s) { s.alert = CF::discardAlert(2); });
  box = view->alertBox();
  ASSERT_NE(box, nullptr);
  titles.clear();
  for (auto* button : box->buttons()) titles << button->accessibleName();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("放弃并切换"), QStringLiteral("继续编辑")}));
  // The second button does not send an action of its own: the Alert case carries AlertDismissed.
  click(box->buttons().at(1));
  QApplication::processEvents();
  ASSERT_EQ(store->sentOf<CF::Alert>().size(), 1u);
  EXPECT_EQ(store->sentOf<CF::Alert>()[0].action,
            PresentationAction<CF::AlertAction>{AlertDismissed{}});
}

TEST_F(ConfigurationViewTest, TheImportPanelReportsTheChosenFileAndClosesThroughTheBinding) {
  show(previewState());
  // The click only sends ImportTapped. The panel opens once the state's isImporting is set, as a
  // reducer would do.
  click(find(view, "preset.import"));
  EXPECT_EQ(store->take(), Names{"ConfigurationFeature::ImportTapped"});
  change([](State& s) { s.isImporting = true; });
  QFileDialog* dialog = view->importDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(qobject_cast<FilePanel*>(dialog), nullptr) << "the program's Chinese panel";
  EXPECT_EQ(dialog->nameFilters(), (QStringList{QStringLiteral("ORVANE 预设 (*.orvaneprofile)"),
                                                QStringLiteral("JSON (*.json)")}));
  // Emitting fileSelected and then rejecting reproduces a file being chosen and the panel closing.
  // The path goes out as ImportFileSelected, and the close as one binding that sets isImporting to
  // false.
  Q_EMIT dialog->fileSelected(QStringLiteral("/tmp/预设.orvaneprofile"));
  dialog->reject();
  QApplication::processEvents();
  const auto selected = store->sentOf<CF::ImportFileSelected>();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(std::get<std::filesystem::path>(selected[0].result),
            std::filesystem::path("/tmp/预设.orvaneprofile"));
  const auto bindings = store->sentOf<BindingAction<State>>();
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(bindings[0], BindingAction<State>::set(&State::isImporting, false));
}

TEST_F(ConfigurationViewTest, TheExportPanelWritesThePresetFileUnderItsProposedName) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  ProfilePreset preset = PresetClient::previewPreset();
  // A leading dot and a slash in the name: the endsWith check shows the proposed file name drops
  // both.
  preset.name = ".夜间/蓝光";
  show(previewState());
  change([&](State& s) { s.exportingPreset = preset; });
  QFileDialog* dialog = view->exportDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  ASSERT_FALSE(dialog->selectedFiles().isEmpty());
  EXPECT_TRUE(dialog->selectedFiles().front().endsWith(QStringLiteral("/夜间蓝光.orvaneprofile")))
      << dialog->selectedFiles().front().toStdString();
  // The file is written inside the temporary directory, and reading it back must give the same
  // preset.
  const QString path = directory.filePath(QStringLiteral("夜间蓝光.orvaneprofile"));
  Q_EMIT dialog->fileSelected(path);
  dialog->reject();
  QApplication::processEvents();

  const auto finished = store->sentOf<CF::ExportFinished>();
  ASSERT_EQ(finished.size(), 1u);
  const auto written = std::get<std::filesystem::path>(finished[0].result);
  EXPECT_EQ(PresetDocument::read(written).preset, preset);
  // The panel's close resets exportingPreset to empty through a binding.
  EXPECT_EQ(store->sentOf<BindingAction<State>>().at(0),
            BindingAction<State>::set(&State::exportingPreset, std::optional<ProfilePreset>()));

  // A folder that does not exist: the error goes to the feature.
  store->sent.clear();
  // Reset and set again so a new export panel opens for the second attempt, and it is looked up
  // again.
  change([](State& s) { s.exportingPreset.reset(); });
  change([&](State& s) { s.exportingPreset = preset; });
  dialog = view->exportDialog();
  ASSERT_NE(dialog, nullptr);
  // A path under a folder that does not exist: the write fails, and ExportFinished carries an
  // Error in place of a path.
  Q_EMIT dialog->fileSelected(directory.filePath(QStringLiteral("missing/x.orvaneprofile")));
  dialog->reject();
  QApplication::processEvents();
  const auto failed = store->sentOf<CF::ExportFinished>();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Error>(failed[0].result));
}

}  // namespace
}  // namespace orvane::configurationviewtest
