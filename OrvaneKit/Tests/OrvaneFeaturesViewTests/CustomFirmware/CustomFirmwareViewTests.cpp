// The lab's page offscreen: which page content is shown, the definition
// picker, the install hint and the enabling of every control, what each
// gesture sends, the confirmations and the file panel, the work tied to the
// page's presence, and screenshots of the lab in both palettes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "Configuration/RecordingStore.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/CustomFirmwareView.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/ExperimentalBadge.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/InstalledFirmwareCard.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/OptionGroupView.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/PagePlaceholder.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/PhaseView.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/StockStatusView.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/VariantEditorView.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/DesignSystem/Views/FilePanel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SwitchButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "OrvaneFeaturesTests/CustomFirmware/CustomFirmwareSamples.hpp"
#include "ViewTestSupport.hpp"

namespace orvane::customfirmwareviewtest {
namespace {

using namespace testing::customfirmware;
using namespace viewtest;
using State = Lab::State;
using Phase = Lab::Phase;
using Recording = RecordingStore<State, Lab::Action>;

// The page over a recording store, on a stage as wide as a main window's
// detail pane.
struct Page {
  // Builds the view over a shared recording store seeded with `state`. Every action the view sends
  // lands in `store->sent`, where `take()` reads it. The stage fixes the width, 1040 by default,
  // so wrapped texts and the layout are as wide as in the program.
  explicit Page(State state, int width = 1040)
      : store(std::make_shared<Recording>(std::move(state))), stage(width, 0, 0) {
    // The view is added before `layOut()`, so the first layout pass already sizes it to the
    // stage's width.
    view = stage.add(new CustomFirmwareView(store));
    // Lays the stage out before any check, because visibility and geometry are only settled after
    // a layout pass.
    stage.layOut();
  }

  // Replaces the whole state through the store, so the view redraws as it does on any store
  // change. The parameter is taken by value, so a test that passes its own `state` again keeps its
  // copy for later changes.
  void setState(State state) {
    store->change([&](State& shown) { shown = std::move(state); });
    // Lets queued redraws and layout requests run, so the widgets match the new state before the
    // test looks at them.
    QApplication::processEvents();
  }

  // What the view sent since the last look.
  std::vector<Lab::Action> take() { return std::exchange(store->sent, {}); }

  // Makes the stage as tall as the whole lab, for a screenshot of all of it.
  void showWholePage() {
    // The scroll area named custom.lab holds the whole lab. Its inner widget is what would need
    // scrolling.
    auto* scroll = find<QScrollArea>(view, QStringLiteral("custom.lab"));
    QWidget* content = scroll->widget();
    // The width the content gets once a vertical scroll bar takes its room: the stage's width less
    // the bar's hinted width.
    const int width = stage.width() - scroll->verticalScrollBar()->sizeHint().width();
    // Content whose height depends on its width, such as wrapped labels, is asked for its height
    // at that width. Other content gives its size hint.
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                    : content->sizeHint().height();
    // A minimum height two pixels taller than the content, so that after the next `layOut()` the
    // stage grows and nothing is left below the fold.
    view->setMinimumHeight(height + 2);
    stage.layOut();
  }

  // Looks a descendant of the view up by object name and casts it to `T`, a plain `QWidget` by
  // default.
  template <class T = QWidget>
  T* get(const char* name) {
    return find<T>(view, QString::fromUtf8(name));
  }

  // True only when the widget exists and Qt counts it visible. A widget that is missing counts as
  // not shown, so a check for false also passes when the widget was never made.
  bool shows(const char* name) { return get(name) != nullptr && get(name)->isVisible(); }
  // `isEnabled()` is also false when any parent is disabled, so this reports the control's
  // effective state.
  bool enabled(const char* name) { return get(name) != nullptr && get(name)->isEnabled(); }
  // Reads the install hint label, which must exist on the lab page.
  QString hint() { return get<QLabel>("custom.installHint")->text(); }

  // Shared with the view, which keeps its own reference to send actions and read state.
  std::shared_ptr<Recording> store;
  Stage stage;
  // Set in the constructor to the view that the stage holds.
  CustomFirmwareView* view = nullptr;
};

// The one action sent, when it is a Case.
template <class Case>
std::optional<Case> only(const std::vector<Lab::Action>& actions) {
  // Records a failure when the count isn't one but does not stop the test. The caller's
  // `ASSERT_TRUE` on the empty result does that.
  EXPECT_EQ(actions.size(), 1u);
  if (actions.size() != 1) return std::nullopt;
  // `get_if` yields null when the single action is a different alternative. That case is reported
  // with its own message below.
  const Case* action = std::get_if<Case>(&actions.front());
  EXPECT_NE(action, nullptr) << "another action was sent";
  return action ? std::optional<Case>(*action) : std::nullopt;
}

// Finds a placeholder by its accessible name, which carries the placeholder's title.
QWidget* placeholderTitled(QWidget* root, const char* title) {
  for (auto* placeholder : root->findChildren<PagePlaceholder*>()) {
    if (placeholder->accessibleName() == QString::fromUtf8(title)) return placeholder;
  }
  // No match gives null, so the caller's `ASSERT_NE` stops before dereferencing.
  return nullptr;
}

// Three cases: an unknown model, a catalog with no definition for the model, and a catalog that
// isn't loaded. Each one decides what the page shows instead of, or inside, the lab.
TEST(CustomFirmwareView, ChoosesThePageContent) {
  // A model the catalog does not know: the placeholder, whatever the catalog holds.
  {
    // The foreign keyboard is a model the sample catalog has no definition for.
    Page page(loadedState(foreignKeyboard()));
    QWidget* unsupported = placeholderTitled(page.view, "该型号尚未适配");
    ASSERT_NE(unsupported, nullptr);
    EXPECT_TRUE(unsupported->isVisible());
    EXPECT_EQ(unsupported->accessibleDescription(), QStringLiteral("只有已适配的型号才能定制固件"));
    EXPECT_FALSE(page.shows("custom.lab"));
  }
  // A loaded catalog without a definition for the model, even with rejected files.
  {
    // An empty catalog that still lists the sample's rejected files. The placeholder must win over
    // listing them.
    State state(wiredKeyboard());
    DefinitionCatalog catalog;
    catalog.rejected = testing::customfirmware::catalog().rejected;
    state.catalog = Loadable<DefinitionCatalog>::loaded(catalog);
    // The folder this computer reads (XDG_DATA_HOME moved it here).
    state.definitionsFolder = "/mnt/home/ann/data/OrvaneRuzezuv/CustomFirmware/Definitions";
    // The folder text is expected word for word inside the placeholder's description, both in its
    // accessible description and in its label.
    Page page(state);
    EXPECT_TRUE(page.shows("custom.noDefinitions"));
    const QString text = QStringLiteral(
        "把 .orvanefw 定义文件放进「/mnt/home/ann/data/OrvaneRuzezuv/CustomFirmware/"
        "Definitions」后重新打开本页");
    EXPECT_EQ(page.get("custom.noDefinitions")->accessibleDescription(), text);
    EXPECT_EQ(page.get<PagePlaceholder>("custom.noDefinitions")->descriptionLabel()->text(), text);
    EXPECT_FALSE(page.shows("custom.lab"));
    // Rejected-file lines may exist while the placeholder shows, but none may be visible. The loop
    // passes if there are none.
    for (auto* line : findAll(page.view, QStringLiteral("custom.rejectedDefinition"))) {
      EXPECT_FALSE(line->isVisible());
    }
  }
  // The lab while the catalog is not loaded: no picker, no definition line,
  // stock buttons and variant creation disabled.
  for (const auto& catalog :
       {Loadable<DefinitionCatalog>::idle(), Loadable<DefinitionCatalog>::loading(),
        Loadable<DefinitionCatalog>::failed("读写本地文件失败：坏")}) {
    // Idle, loading and failed each keep the lab shown, but hide the picker and the definition
    // line and disable the stock buttons and variant creation.
    State state(wiredKeyboard());
    state.catalog = catalog;
    Page page(state);
    EXPECT_TRUE(page.shows("custom.lab"));
    // Assumes the lab holds a combo box. `findChild` returns the first one found, which here is
    // the definition picker.
    EXPECT_FALSE(page.view->findChild<QComboBox*>()->isVisible());
    EXPECT_FALSE(page.shows("custom.definitionLine"));
    EXPECT_FALSE(page.enabled("custom.stock.fetch"));
    EXPECT_FALSE(page.enabled("custom.stock.import"));
    EXPECT_FALSE(page.enabled("custom.variant.new"));
    EXPECT_TRUE(page.shows("custom.noVariant"));
    // Only the failed loadable has a failure message, so the failure line must show for that case
    // alone.
    EXPECT_EQ(page.shows("custom.catalogFailure"), catalog.failureMessage() != nullptr);
  }
}

// One definition gives a plain line with version, byte count and CRC. Two give a picker whose
// choice is only sent as an action.
TEST(CustomFirmwareView, ThePickerNeedsTwoDefinitionsAndSendsTheChosenOne) {
  State single = loadedState();
  single.catalog = Loadable<DefinitionCatalog>::loaded(singleCatalog());
  // With a single definition the picker stays hidden and the line spells out the definition
  // instead.
  Page one(single);
  EXPECT_FALSE(one.view->findChild<QComboBox*>()->isVisible());
  EXPECT_EQ(one.get<QLabel>("custom.definitionLine")->text(),
            QStringLiteral("TAROK 75 固件 0.1.1.7 · 6000 字节 · CRC 0x0000AB17"));

  // The default sample catalog holds two definitions, listed newest version first.
  Page two(loadedState());
  auto* picker = two.view->findChild<QComboBox*>();
  ASSERT_TRUE(picker->isVisible());
  ASSERT_EQ(picker->count(), 2);
  EXPECT_EQ(picker->itemText(0), QStringLiteral("TAROK 75 固件 0.1.1.7"));
  EXPECT_EQ(picker->itemText(1), QStringLiteral("TAROK 75 固件 0.1.1.0"));
  EXPECT_EQ(picker->currentIndex(), 0);
  // Clears the Task the view sends when it appears, so only the picker's action is left to
  // inspect.
  two.take();
  // Emitting `activated` directly acts as the user's choice without setting the index. The index
  // stays 0 because the state has not changed.
  Q_EMIT picker->activated(1);
  const auto chosen = only<Lab::SelectDefinition>(two.take());
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->id, "tarok75-0110");
  EXPECT_EQ(picker->currentIndex(), 0) << "the picker shows the state until it changes";

  // Rejected files are listed once the catalog loaded.
  EXPECT_TRUE(two.shows("custom.rejectedDefinition"));
  // A rejected file's line names the file and the reason it was rejected in its accessible name.
  auto* rejected = two.get<QWidget>("custom.rejectedDefinition");
  EXPECT_EQ(rejected->accessibleName(),
            QStringLiteral("固件定义 broken.orvanefw 无效：选项 fn 没有可选值"));
}

// The install hint and the enabling of the page's controls, state by state.
TEST(CustomFirmwareView, HintAndButtonMatrix) {
  // The fields follow the order of the braced values in `cases`, so adding or moving a field
  // shifts every row below.
  struct Expected {
    const char* hint;
    bool install;
    bool restore;
    bool readDevice;
    bool stockButtons;
    bool rows;
    bool create;
    bool modify;  // duplicate and delete
    bool name;
    bool discardShown;
    bool discard;
    bool save;
  };
  // The five hints the page can show. A case that should block the install names the blocker in
  // the hint.
  constexpr const char* kReady = "写入约 30 秒，期间不要拔线。";
  constexpr const char* kCable = "请用 USB 线有线连接键盘。";
  constexpr const char* kStock = "先获取原厂固件，再写入方案。";
  constexpr const char* kSave = "先保存方案，再写入。";
  constexpr const char* kBusy = "写入中，期间不要拔线、断电或让电脑休眠。";
  // Builds the loaded sample state for `keyboard`, wired by default, with `change` applied to it.
  const auto with = [](auto change, KeyboardSummary keyboard = wiredKeyboard()) {
    return loadedStateWith(change, std::move(keyboard));
  };
  const struct {
    const char* label;
    State state;
    Expected expected;
  } cases[] = {
      {"ready",
       loadedState(),
       {kReady, true, true, true, true, true, true, true, true, false, false, false}},
      {"unsaved",
       with([](State& s) { s.editor->rename("x"); }),
       {kSave, false, true, true, true, true, true, true, true, true, true, true}},
      {"saving",
       with([](State& s) {
         // Renaming opens a draft, which blocks the install and shows the save bar.
         // `beginSaving()` then disables the name field and both bar buttons.
         s.editor->rename("x");
         (void)s.editor->beginSaving();
       }),
       {kSave, false, true, true, true, true, true, true, false, true, false, false}},
      {"busy",
       with([](State& s) {
         s.editor->rename("x");
         // A flashing phase makes the page busy. Every control is disabled and the busy hint
         // replaces the others, even with a draft open.
         s.phase = Phase::flashing(10, 100, 10);
       }),
       {kBusy, false, false, false, false, false, false, false, false, true, false, false}},
      {"over the receiver",
       loadedState(wirelessKeyboard()),
       {kCable, false, false, true, true, true, true, true, true, false, false, false}},
      {"disconnected",
       with([](State& s) { s.isConnected = false; }),
       {kCable, false, false, false, true, true, true, true, true, false, false, false}},
      {"stock failed",
       with([](State& s) { s.stock = Loadable<FirmwarePackage>::failed("x"); }),
       {kStock, false, false, true, true, true, true, true, true, false, false, false}},
      {"stock loading",
       with([](State& s) { s.stock = Loadable<FirmwarePackage>::loading(); }),
       {kStock, false, false, true, false, true, true, true, true, false, false, false}},
      {"no variant open",
       with([](State& s) { s.select(std::nullopt); }),
       {kReady, false, true, true, true, true, true, false, false, false, false, false}},
      {"reading the keyboard",
       with([](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); }),
       {kReady, true, true, false, true, true, true, true, true, false, false, false}},
      {"unknown selections",
       with([](State& s) {
         // A variant with an option the definition doesn't know keeps the ready hint, but disables
         // the install.
         s.editor->reset(variant(1, "日常", {{"turbo", "1"}}));
       }),
       {kReady, false, true, true, true, true, true, true, true, false, false, false}},
      {"a definition not offered",
       with([](State& s) { s.definitionID = "other-0100"; }),
       {kReady, false, false, true, false, false, false, true, false, false, false, false}},
  };
  // Each case builds a fresh page, so no state carries over from the previous row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Page page(c.state);
    const Expected& e = c.expected;
    EXPECT_EQ(page.hint(), QString::fromUtf8(e.hint));
    EXPECT_EQ(page.enabled("custom.install"), e.install);
    EXPECT_EQ(page.enabled("custom.restore"), e.restore);
    EXPECT_EQ(page.enabled("custom.readDevice"), e.readDevice);
    EXPECT_EQ(page.enabled("custom.stock.fetch"), e.stockButtons);
    EXPECT_EQ(page.enabled("custom.stock.import"), e.stockButtons);
    // Every variant row shares the row flag. A case without rows passes this loop without checks.
    for (auto* row : findAll(page.view, QStringLiteral("custom.variant.row"))) {
      EXPECT_EQ(row->isEnabled(), e.rows);
    }
    EXPECT_EQ(page.enabled("custom.variant.new"), e.create);
    EXPECT_EQ(page.enabled("custom.variant.duplicate"), e.modify);
    EXPECT_EQ(page.enabled("custom.variant.delete"), e.modify);
    // Editor checks only count when the name field is shown. So a case with no open variant
    // expects false for name, discard and save.
    const bool editorShown = page.shows("custom.variant.name");
    EXPECT_EQ(editorShown && page.enabled("custom.variant.name"), e.name);
    // The discard button is hidden without a draft, as in the "ready" row, and disabled while
    // saving.
    EXPECT_EQ(editorShown && page.shows("custom.discard"), e.discardShown);
    EXPECT_EQ(editorShown && page.shows("custom.discard") && page.enabled("custom.discard"),
              e.discard);
    EXPECT_EQ(editorShown && page.enabled("custom.save"), e.save);
  }
}

// Clicks each button once against the loaded sample and checks that exactly one action of the
// matching kind is sent.
TEST(CustomFirmwareView, EveryControlSendsItsAction) {
  Page page(loadedState());
  // Drops the Task sent on appearing.
  page.take();
  // Clicks the named control and expects one action. When nothing is sent it returns a default
  // action, so the `holds_alternative` check fails instead of reading an empty vector.
  const auto clicked = [&](const char* name) {
    click(page.get(name));
    auto sent = page.take();
    EXPECT_EQ(sent.size(), 1u) << name;
    return sent.empty() ? Lab::Action{} : sent.front();
  };
  EXPECT_TRUE(std::holds_alternative<Lab::ReadDevice>(clicked("custom.readDevice")));
  EXPECT_TRUE(std::holds_alternative<Lab::FetchStockTapped>(clicked("custom.stock.fetch")));
  EXPECT_TRUE(std::holds_alternative<Lab::ImportStockTapped>(clicked("custom.stock.import")));
  EXPECT_TRUE(std::holds_alternative<Lab::NewVariantTapped>(clicked("custom.variant.new")));
  EXPECT_TRUE(
      std::holds_alternative<Lab::DuplicateVariantTapped>(clicked("custom.variant.duplicate")));
  EXPECT_TRUE(std::holds_alternative<Lab::DeleteVariantTapped>(clicked("custom.variant.delete")));
  EXPECT_TRUE(std::holds_alternative<Lab::InstallTapped>(clicked("custom.install")));
  EXPECT_TRUE(std::holds_alternative<Lab::RestoreStockTapped>(clicked("custom.restore")));

  // The sample library has two variants. The first is the one the state selects.
  const auto rows = findAll(page.view, QStringLiteral("custom.variant.row"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->accessibleDescription(), QStringLiteral("已选中"));
  EXPECT_EQ(rows[1]->accessibleDescription(), QString());
  // Clicking the second row sends its id. The row is not marked selected, because the state is not
  // changed here.
  click(rows[1]);
  const auto selected = only<Lab::SelectVariant>(page.take());
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->id, uuid(2));
  EXPECT_EQ(rows[1]->accessibleDescription(), QString()) << "the selection follows the state";

  // Typing sends the whole new name; the field keeps showing the state's name.
  auto* name = page.get<QLineEdit>("custom.variant.name");
  EXPECT_EQ(name->text(), QStringLiteral("日常"));
  // Puts the cursor at the end of the field, so the typed X is appended: "日常" becomes "日常X".
  name->setFocus();
  name->end(false);
  typeText(name, QStringLiteral("X"));
  const auto renamed = only<Lab::NameChanged>(page.take());
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->name, "日常X");
  // The field is reset to the state's name, since only the action went out.
  EXPECT_EQ(name->text(), QStringLiteral("日常"));

  // Once the state has a draft, the save bar offers discarding and saving.
  page.setState(loadedStateWith([](State& s) { s.editor->rename("日常X"); }));
  EXPECT_EQ(name->text(), QStringLiteral("日常X"));
  EXPECT_TRUE(std::holds_alternative<Lab::DiscardTapped>(clicked("custom.discard")));
  EXPECT_TRUE(std::holds_alternative<Lab::SaveTapped>(clicked("custom.save")));
}

// The notice, the unknown-option warning with its remove button, and the change summary, first
// with a draft and then with the saved sample.
TEST(CustomFirmwareView, TheEditorShowsNoticeUnknownOptionsAndSummary) {
  Page page(loadedStateWith([](State& s) {
    // fnlock is a known option. turbo and glow are not, so only those two appear in the warning.
    s.editor->reset(variant(1, "日常", {{"fnlock", "on"}, {"turbo", "1"}, {"glow", "blue"}}));
    s.notice = "方案名称不能为空";
  }));
  EXPECT_TRUE(page.shows("custom.notice"));
  EXPECT_EQ(page.get("custom.notice")->accessibleName(), QStringLiteral("方案名称不能为空"));
  ASSERT_TRUE(page.shows("custom.unknownSelections"));
  auto* unknown = page.get("custom.unknownSelections");
  EXPECT_NE(unknown->findChild<SymbolLabel*>(), nullptr);
  EXPECT_EQ(unknown->findChild<SymbolLabel*>()->accessibleName(),
            QStringLiteral("方案包含当前定义不认识的选项：glow=blue、turbo"));
  page.take();
  // The remove button is found by its accessible name inside the warning.
  click(findByAccessibleName(unknown, QStringLiteral("移除")));
  EXPECT_TRUE(only<Lab::RemoveUnknownSelectionsTapped>(page.take()));
  // While the state holds a draft, the summary defers the CRC to saving. Once the saved variant is
  // shown (below), it gives the image's CRC.
  EXPECT_EQ(page.get<QLabel>("custom.summary")->text(),
            QStringLiteral("改动 1 项 · 1 字节 · 保存后计算 CRC"));

  page.setState(loadedState());
  EXPECT_FALSE(page.shows("custom.notice"));
  EXPECT_FALSE(page.shows("custom.unknownSelections"));
  EXPECT_EQ(page.get<QLabel>("custom.summary")->text(),
            QStringLiteral("改动 1 项 · 1 字节 · 镜像 CRC 0x1111AAAA"));
}

// Group expansion is kept by the view rather than the state. It survives redraws, but not a change
// of variant.
TEST(CustomFirmwareView, OptionGroupsKeepTheirOwnExpansion) {
  Page page(loadedState());
  auto* editor = page.view->findChild<VariantEditorView*>();
  // The sample definition has three option groups. Only the first starts open.
  ASSERT_EQ(editor->groups().size(), 3u);
  EXPECT_TRUE(editor->groups()[0]->isExpanded()) << "the definition's first group opens";
  EXPECT_FALSE(editor->groups()[1]->isExpanded());
  EXPECT_FALSE(editor->groups()[2]->isExpanded());

  // The user opens the second group; a redraw keeps it open.
  click(page.get("custom.group.lights"));
  EXPECT_TRUE(editor->groups()[1]->isExpanded());
  // A state change redraws the page. The group the user opened stays open.
  page.setState(loadedStateWith([](State& s) { s.editor->rename("x"); }));
  EXPECT_TRUE(editor->groups()[1]->isExpanded());

  // The badge: once in an all-experimental group's header, else on the rows.
  auto* lights = editor->groups()[1];
  EXPECT_TRUE(lights->findChild<ExperimentalBadge*>()->isVisibleTo(lights));
  for (auto* row : lights->rows()) {
    EXPECT_FALSE(row->findChild<ExperimentalBadge*>()->isVisibleTo(row));
  }
  auto* keys = editor->groups()[0];
  EXPECT_FALSE(keys->findChild<ExperimentalBadge*>()->isVisibleTo(keys->header()));
  EXPECT_FALSE(keys->rows()[0]->findChild<ExperimentalBadge*>()->isVisibleTo(keys->rows()[0]));
  EXPECT_TRUE(keys->rows()[1]->findChild<ExperimentalBadge*>()->isVisibleTo(keys->rows()[1]));

  // A switch reports the stock value when turned off; a menu the chosen value.
  page.take();
  auto* fnlock = page.get<SwitchButton>("custom.option.fnlock");
  EXPECT_TRUE(fnlock->isOn());
  // Turning the switch off sends the definition's stock value, "off" here, while the switch keeps
  // showing the state.
  click(fnlock);
  const auto off = only<Lab::OptionChanged>(page.take());
  ASSERT_TRUE(off);
  EXPECT_EQ(off->optionID, "fnlock");
  EXPECT_EQ(off->value, "off");
  EXPECT_TRUE(fnlock->isOn()) << "the switch shows the state, not the click";
  auto* debounce = page.get<QComboBox>("custom.option.debounce");
  EXPECT_EQ(debounce->currentText(), QStringLiteral("原厂值"));
  // Item 2 of the debounce menu is the "slow" value. Item 0 is the stock entry, which stays
  // current because the state is unchanged.
  Q_EMIT debounce->activated(2);
  const auto slow = only<Lab::OptionChanged>(page.take());
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->value, "slow");
  EXPECT_EQ(debounce->currentIndex(), 0);

  // While busy the rows are disabled, yet a group still opens and closes.
  page.setState(loadedStateWith([](State& s) { s.phase = Phase::preparing(); }));
  EXPECT_FALSE(fnlock->isEnabled());
  click(page.get("custom.group.keys"));
  EXPECT_FALSE(editor->groups()[0]->isExpanded());

  // Another variant makes the groups anew, with the first one open again.
  page.setState(loadedStateWith([](State& s) { s.select(uuid(2)); }));
  EXPECT_TRUE(editor->groups()[0]->isExpanded());
  EXPECT_FALSE(editor->groups()[1]->isExpanded());
}

// Return and the cancel button send a dismissal, the confirm button sends the install, and an
// alert cleared from the state removes the box.
TEST(CustomFirmwareView, ConfirmationsSendTheButtonsAction) {
  State state = loadedState();
  // The alert sits in the state together with the install it confirms, so the page shows the box
  // as soon as it is built.
  state.install = stockInstall();
  state.alert = Lab::installAlert(stockInstall(), state.keyboard, false);
  Page page(state);
  AlertDialog* box = page.view->alertBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->objectName(), QStringLiteral("custom.alert"));
  EXPECT_EQ(box->title(), QStringLiteral("恢复原厂固件？"));
  EXPECT_TRUE(box->message().startsWith(QStringLiteral("将向 ")));
  // The design's buttons: the write filled in the danger colour, Cancel
  // the default, so that Return never writes.
  ASSERT_EQ(box->buttons().size(), 2u);
  ThemeButton* confirm = box->buttons()[0];
  EXPECT_EQ(confirm->accessibleName(), QStringLiteral("开始写入"));
  EXPECT_EQ(confirm->buttonStyle(), ThemeButton::Style::destructive);
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->accessibleName(), QStringLiteral("取消"));
  page.take();
  // Return presses the default button, which is Cancel. The action is wrapped as an `Alert`
  // holding `AlertDismissed`.
  pressKey(box, Qt::Key_Return);
  const auto returned = only<Lab::Alert>(page.take());
  ASSERT_TRUE(returned);
  EXPECT_TRUE(std::holds_alternative<AlertDismissed>(returned->action)) << "Return never writes";
  // Setting the same state presents the alert again, since the dismissal was only recorded. The
  // box pointer is fetched anew, not reused.
  page.setState(state);
  box = page.view->alertBox();
  ASSERT_NE(box, nullptr);
  confirm = box->buttons()[0];
  click(confirm);
  const auto answered = only<Lab::Alert>(page.take());
  ASSERT_TRUE(answered);
  // The confirm button's action comes back wrapped twice, as a presentation action holding
  // `ConfirmInstall`.
  EXPECT_EQ(answered->action,
            (PresentationAction<Lab::AlertAction>{Lab::AlertAction{Lab::ConfirmInstall{}}}));
  // With no alert in the state, the view holds no box.
  state.alert.reset();
  page.setState(state);
  EXPECT_EQ(page.view->alertBox(), nullptr);

  // How the confirmation of a variant's write looks.
  state.install = variantInstall(library().variants[0]);
  state.alert = Lab::installAlert(*state.install, state.keyboard, false);
  page.setState(state);
  ASSERT_NE(page.view->alertBox(), nullptr);
  writeScreenshots(page.view->alertBox(), QStringLiteral("custom-firmware-confirm"));
  state.alert.reset();
  page.setState(state);

  // A cancel button sends the dismissal.
  state.alert = Lab::deleteAlert(uuid(1), "日常");
  page.setState(state);
  box = page.view->alertBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), QStringLiteral("删除方案「日常」？"));
  click(box->defaultButton());
  const auto dismissed = only<Lab::Alert>(page.take());
  ASSERT_TRUE(dismissed);
  EXPECT_TRUE(std::holds_alternative<AlertDismissed>(dismissed->action));
}

// Hosts the view in a plain window the size of the default detail pane, rather than a stage, so
// scrolling happens as in the program.
TEST(CustomFirmwareView, AWritesProgressAndOutcomeScrollIntoViewAtTheDefaultSize) {
  auto store = std::make_shared<Recording>(loadedState());
  // The detail pane of a main window of its default size.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new CustomFirmwareView(store);
  layout->addWidget(view);
  window.resize(870, 760);
  window.show();
  // Runs the event loop several times, because handling one batch of layout events can post more.
  for (int round = 0; round < 3; ++round) QApplication::processEvents();
  auto* scroll = find<QScrollArea>(view, QStringLiteral("custom.lab"));
  auto* phase = find(view, QStringLiteral("custom.phase"));
  auto* install = find(view, QStringLiteral("custom.install"));
  ASSERT_TRUE(scroll && phase && install);
  // True only when the widget's whole rectangle lies inside the scroll viewport.
  const auto inView = [&](QWidget* widget) {
    const QRect area(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    return scroll->viewport()->rect().contains(area);
  };
  // Changes just the phase through the store and lets the view react.
  const auto change = [&](const Phase& next) {
    store->change([&](State& s) { s.phase = next; });
    for (int round = 0; round < 3; ++round) QApplication::processEvents();
  };
  ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);
  // A precondition: without the install card starting below the fold, the scroll checks below
  // would pass without scrolling.
  ASSERT_FALSE(inView(install)) << "the install card starts below the fold, not at "
                                << install->mapTo(scroll->viewport(), QPoint(0, 0)).y();

  // Entering a write phase scrolls the phase view into sight. While flashing, the install card is
  // in sight too.
  change(Phase::preparing());
  EXPECT_TRUE(inView(phase));
  change(Phase::flashing(10, 287, 3));
  EXPECT_TRUE(inView(phase));
  EXPECT_TRUE(inView(install));
  // A user who scrolls away during the write is left there as it goes on.
  scroll->verticalScrollBar()->setValue(0);
  change(Phase::flashing(200, 287, 70));
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
  // The outcome comes into view.
  change(Phase::finished("方案「日常」", {0x0117, 0x1111AAAA}));
  EXPECT_TRUE(inView(phase));
  scroll->verticalScrollBar()->setValue(0);
  change(Phase::failed("写入已完成，但验证未通过：超时：设备未重新连接"));
  EXPECT_TRUE(inView(phase));
}

// With `isImporting` set the view opens the program's file panel. A selection and then closing the
// panel send two actions in that order.
TEST(CustomFirmwareView, TheFilePanelReportsItsChoiceAndCloses) {
  State state = loadedState();
  state.isImporting = true;
  Page page(state);
  QFileDialog* panel = page.view->fileDialog();
  ASSERT_NE(panel, nullptr);
  EXPECT_NE(qobject_cast<FilePanel*>(panel), nullptr) << "the program's Chinese panel";
  page.take();
  // The chosen path arrives first as `StockFileSelected`. Rejecting the panel then sends a binding
  // that sets `isImporting` back to false.
  Q_EMIT panel->fileSelected(QStringLiteral("/home/user/下载/TAROK75_0117.exe"));
  panel->reject();
  const auto sent = page.take();
  ASSERT_EQ(sent.size(), 2u);
  const auto* chosen = std::get_if<Lab::StockFileSelected>(&sent[0]);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::get<std::filesystem::path>(chosen->result),
            std::filesystem::path("/home/user/下载/TAROK75_0117.exe"));
  const auto* closed = std::get_if<BindingAction<State>>(&sent[1]);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(*closed, BindingAction<State>::set(&State::isImporting, false));
}

// Each time the view appears it sends one Task: once on first show and once again after hide and
// show.
TEST(CustomFirmwareView, AppearingSendsTaskOnce) {
  Page page(loadedState());
  auto sent = page.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Lab::Task>(sent.front()));
  page.view->hide();
  page.view->show();
  sent = page.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Lab::Task>(sent.front()));
}

// The loads the page starts stop when it leaves and start again when it
// returns, over the real store and reducer.
TEST(CustomFirmwareView, LeavingStopsThePagesWorkAndReturningStartsItAgain) {
  // Real dependencies, store and reducer. The only stubs are the client calls the page's task
  // makes.
  auto dependencies = std::make_shared<Dependencies>();
  std::atomic<int> calls = 0;
  std::atomic<bool> cancelled = false;
  std::atomic<bool> release = false;
  // Counts calls, then blocks, polling the task's stop token every 2 ms until `release` is set. On
  // a stop request it throws `CancellationError`, the way the page's work is ended when the view
  // leaves.
  dependencies->customFirmwareClient.loadDefinitions = [&] {
    ++calls;
    const std::stop_token stop = TaskContext::current().stopToken;
    while (!release) {
      if (stop.stop_requested()) {
        cancelled = true;
        throw CancellationError();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return singleCatalog();
  };
  dependencies->customFirmwareClient.variants = [] { return library().variants; };
  dependencies->customFirmwareClient.flashRecords = [] {
    return std::vector<FirmwareFlashRecord>{};
  };
  // Effects post back through the Qt main thread, which `qWaitFor` keeps pumping, so state changes
  // reach the store during the waits.
  Store<Lab> store(State(wirelessKeyboard()), Lab(dependencies),
                   {.postToMain = qtMainThreadPost()});
  Stage stage(1040, 0, 0);
  auto* view = stage.add(new CustomFirmwareView(store.view()));
  stage.layOut();
  // Each wait gives up after 5 seconds, so a load that never starts or ends fails the test instead
  // of hanging it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));

  // Hiding the view cancels the blocked load. The catalog stays in its loading state, since a
  // cancellation gives no result.
  view->hide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.load(); }, 5000));
  EXPECT_TRUE(store.state().catalog.isLoading());

  // Releasing before showing lets the second call return the single-definition catalog at once.
  release = true;
  view->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.state().catalog.value() != nullptr; }, 5000));
  // Two calls: the cancelled one and the one started on returning.
  EXPECT_EQ(calls.load(), 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return store.state().library.value() != nullptr; }, 5000));
  // The only definition in the single catalog becomes the selected one, and the editor shows.
  EXPECT_EQ(store.state().definitionID, "tarok75-0117");
  EXPECT_TRUE(view->findChild<VariantEditorView*>()->isVisible());
}

// A manufacturer name containing markup must appear literally in the message. Every label in the
// box must render plain text.
TEST(CustomFirmwareView, TheConfirmationShowsTheKeyboardsNameAsPlainText) {
  KeyboardSummary keyboard = wiredKeyboard();
  keyboard.manufacturer = "<b>Evil</b>";
  State state = loadedState(keyboard);
  state.install = stockInstall();
  state.alert = Lab::installAlert(stockInstall(), keyboard, false);
  Page page(state);
  AlertDialog* box = page.view->alertBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->message().contains(QStringLiteral("<b>Evil</b>")));
  for (auto* label : box->findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  }
}

// A variant name and a notice with markup are shown literally. "<b>粗体</b>" is 9 characters (3 + 2
// + 4), so the row's accessible name must begin with the raw name.
TEST(CustomFirmwareView, TextsFromOutsideArePlain) {
  Lab::Library library = testing::customfirmware::library();
  library.variants[0].name = "<b>粗体</b>";
  State state = loadedState();
  state.library = Loadable<Lab::Library>::loaded(library);
  state.select(uuid(1));
  state.notice = "<i>x</i>";
  Page page(state);
  EXPECT_EQ(page.get<QLineEdit>("custom.variant.name")->text(), QStringLiteral("<b>粗体</b>"));
  for (auto* label : page.view->findChildren<ThemeLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  EXPECT_EQ(findAll(page.view, QStringLiteral("custom.variant.row"))[0]->accessibleName().left(9),
            QStringLiteral("<b>粗体</b>"));
}

// ---------------------------------------------------------------------------
// Screenshots

TEST(CustomFirmwareScreenshots, ADefinitionLoaded) {
  // One flash record of the first variant with the image CRC that the keyboard also reports, so
  // the installed card says it matches the variant.
  Lab::Library history = library();
  history.records = {record(0x71, 0x1111AAAA, history.variants[0])};
  Page page(loadedStateWith([&](State& s) {
    s.library = Loadable<Lab::Library>::loaded(history);
    s.device = Loadable<DeviceFirmwareStatus>::loaded({0x0117, 0x1111AAAA});
    s.select(uuid(1));
  }));
  // Grows the stage to the whole lab so the screenshot has no scrolled-off part.
  page.showWholePage();
  EXPECT_EQ(page.get<InstalledFirmwareCard>("custom.installed")->accessibleName(),
            QStringLiteral("自定义方案「日常」，镜像 CRC 0x1111AAAA · 与方案当前内容一致"));
  writeScreenshots(&page.stage, QStringLiteral("custom-firmware-lab"));
}

// Editing the second variant with a renamed draft, a changed debounce, a local stock package and a
// notice, with the lights group opened for the picture.
TEST(CustomFirmwareScreenshots, AVariantBeingEdited) {
  Page page(loadedStateWith([](State& s) {
    s.select(uuid(2));
    s.editor->rename("夜间（改）");
    // Assumes the state has a current definition holding the debounce option.
    s.editor->select("fast", *s.currentDefinition()->option("debounce"));
    s.stock = Loadable<FirmwarePackage>::loaded(localStockPackage());
    s.notice = "方案「夜间」属于另一个固件版本";
  }));
  click(page.get("custom.group.lights"));
  page.showWholePage();
  writeScreenshots(&page.stage, QStringLiteral("custom-firmware-editing"));
}

// Every stop of Tab on the lab is a control marked where it is, its menus
// too (the style's mark for them was not seen in the light appearance).
TEST(CustomFirmwareView, TabStopsOnlyOnControlsEachMarked) {
  // Same editing state as the screenshot, with the lights group open, so the option menus and the
  // name field are among the Tab stops.
  Page page(loadedStateWith([](State& s) {
    s.select(uuid(2));
    s.editor->rename("夜间（改）");
    s.stock = Loadable<FirmwarePackage>::loaded(localStockPackage());
  }));
  click(page.get("custom.group.lights"));
  page.showWholePage();
  // The helper checks every Tab stop's mark and returns the stops. The loop then checks that the
  // debounce menu and the name field are reachable.
  const auto stops = expectEveryTabStopMarked(&page.stage);
  for (const char* name : {"custom.option.debounce", "custom.variant.name"}) {
    EXPECT_NE(std::find(stops.begin(), stops.end(), page.get(name)), stops.end()) << name;
  }
}

// During a flash the hint switches to the busy warning.
TEST(CustomFirmwareScreenshots, AnInstallInProgress) {
  Page page(loadedStateWith([](State& s) {
    s.install = variantInstall(library().variants[0]);
    s.phase = Phase::flashing(120, 287, 42);
  }));
  page.showWholePage();
  EXPECT_EQ(page.hint(), QStringLiteral("写入中，期间不要拔线、断电或让电脑休眠。"));
  writeScreenshots(&page.stage, QStringLiteral("custom-firmware-installing"));
}

// Sets the phase and stock views directly, without a store, stacking one per state on a 760-wide
// stage.
TEST(CustomFirmwareScreenshots, PhasesAndStockStates) {
  // The install card and the stock status in their other states, one stage.
  Stage stage(760);
  // Covers an all-zero flashing progress, and a finished write that carries a warning about the
  // write record.
  for (const Phase& phase :
       {Phase::preparing(), Phase::flashing(0, 0, 0), Phase::verifyingImage(),
        Phase::waitingForReboot(), Phase::finished("方案「日常」", {0x0117, 0x1111AAAA}),
        Phase::finished("原厂固件", {0x0117, 0xAB17},
                        "写入记录未能保存：读写本地文件失败：history.json: 磁盘已满"),
        Phase::failed("写入已完成，但验证未通过：超时：设备未重新连接")}) {
    auto* phaseView = new PhaseView;
    phaseView->setPhase(phase);
    stage.add(phaseView);
  }
  for (const auto& stock :
       {Loadable<FirmwarePackage>::idle(), Loadable<FirmwarePackage>::loading(),
        Loadable<FirmwarePackage>::failed(
            "Orvane 官方目录中没有 QV_TAROK75_WIRELESS，可以改为选择本地升级包"),
        Loadable<FirmwarePackage>::loaded(localStockPackage())}) {
    auto* status = new StockStatusView;
    status->setStock(stock);
    stage.add(status);
  }
  stage.layOut();
  writeScreenshots(&stage, QStringLiteral("custom-firmware-phases"));
}

TEST(CustomFirmwareScreenshots, Placeholders) {
  // Both placeholders are shot at 720 wide, with the view at least 360 tall. The second uses a
  // loaded but empty catalog.
  Page unsupported(State(foreignKeyboard()), 720);
  unsupported.view->setMinimumHeight(360);
  unsupported.stage.layOut();
  writeScreenshots(&unsupported.stage, QStringLiteral("custom-firmware-unsupported"));
  State empty(wiredKeyboard());
  empty.catalog = Loadable<DefinitionCatalog>::loaded(DefinitionCatalog{});
  empty.definitionsFolder = "/home/ann/.local/share/OrvaneRuzezuv/CustomFirmware/Definitions";
  Page none(empty, 720);
  none.view->setMinimumHeight(360);
  none.stage.layOut();
  writeScreenshots(&none.stage, QStringLiteral("custom-firmware-no-definitions"));
}

}  // namespace
}  // namespace orvane::customfirmwareviewtest
