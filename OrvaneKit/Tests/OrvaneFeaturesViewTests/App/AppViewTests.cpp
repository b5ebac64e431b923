// The main window's content over a real root store with the preview
// clients: the sidebar, the device card, the keyboard page and onboarding,
// found by their identifiers; and its screenshots.

// The library's headers before Qt's.
#include "OrvaneFeatures/App/AppFeature.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/RecordedAppStore.hpp"
#include "EffectQuiescence.hpp"
#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneFeatures/App/Views/AppView.hpp"
#include "OrvaneFeatures/App/Views/DeviceCard.hpp"
#include "OrvaneFeatures/App/Views/KeyboardView.hpp"
#include "OrvaneFeatures/App/Views/Sidebar.hpp"
#include "OrvaneFeatures/App/Views/SidebarRow.hpp"
#include "OrvaneFeatures/Configuration/Views/ConfigurationView.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/CustomFirmwareView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/OneLineLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DeviceInfo/Views/DeviceInfoView.hpp"
#include "OrvaneFeatures/Firmware/Views/FirmwareView.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyTestView.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeaturesTests/CustomFirmware/CustomFirmwareSamples.hpp"
#include "OrvaneFeaturesTests/DeviceInfo/DeviceInfoTestData.hpp"
#include "OrvaneFeaturesTests/MenuBar/MenuBarFixtures.hpp"
#include "OrvaneFeaturesTests/Support/FailOnIssues.hpp"
#include "OrvanePresentation/DomainLabels.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;
using AF = AppFeature;
using KF = KeyboardFeature;
using S = AF::State;
using Section = KeyboardSection;
using Recorded = RecordingFeature<AF>;

const KeyboardSummary kSecond =
    menubartest::keyboard(menubartest::kBoard8Rgb, 0x01200000, true, 2, "BOARD 8.0");

QString sectionID(Section section) {
  return QStringLiteral("section.") + QString::fromUtf8(rawValue(section).data());
}

// The main window's content in a window of the default size, over a store
// with the preview clients (which answer every screen's reads with sample
// data at once) that records every action.
class AppViewTest : public ::testing::Test {
 protected:
  AppViewTest() {
    dependencies = Dependencies::previewValue();
    // The firmware screens have no preview clients of their own: their
    // tests' sample release, catalog, stock image and library.
    namespace lab = testing::customfirmware;
    dependencies.firmwareClient.latestRelease =
        [](const KeyboardModel&) -> std::optional<FirmwareRelease> {
      return testing::deviceinfo::release("0117");
    };
    dependencies.customFirmwareClient.loadDefinitions = [] { return lab::catalog(); };
    dependencies.customFirmwareClient.stockPackage = [](const FirmwareDefinition&) {
      return lab::stockPackage();
    };
    dependencies.customFirmwareClient.variants = [] { return lab::library().variants; };
    dependencies.customFirmwareClient.flashRecords = [] {
      return std::vector<FirmwareFlashRecord>{
          lab::record(9, 0x1111AAAA, lab::library().variants.front())};
    };
    dependencies.customFirmwareClient.deviceFirmware = [](const KeyboardSummary&) {
      return DeviceFirmwareStatus{0x0117, 0x0000AB17};
    };
  }

  // The root after the first list of `keyboards`, its first shown (none:
  // nothing shown), the listeners already started at launch.
  S started(std::vector<KeyboardSummary> keyboards, bool showsFirst = true) const {
    S state(dependencies.userSettings);
    state.hasStarted = true;
    state.keyboards = std::move(keyboards);
    if (showsFirst && !state.keyboards.empty()) {
      state.detail =
          KF::State(state.keyboards.front(), dependencies.userSettings.experimentalCustomFirmware);
    }
    return state;
  }

  void build(S state) {
    window.reset();
    store.reset();
    Recorded feature{AF(std::make_shared<const Dependencies>(dependencies))};
    actions = feature.actions;
    store =
        std::make_unique<RecordedAppStore>(std::move(state), std::move(feature), effects.options());
    window = std::make_unique<QWidget>();
    window->resize(WindowSize::main);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view = new AppView(store->view(), {.onOpenDiagnostics = [this] { calls += "diagnostics "; },
                                       .onOpenSettings = [this] { calls += "settings "; }});
    layout->addWidget(view);
    window->show();
    effects.settle();
  }

  void send(AF::Action action) {
    store->send(std::move(action));
    effects.settle();
  }

  template <class Case>
  std::size_t sent() const {
    std::size_t count = 0;
    for (const auto& action : *actions) count += std::holds_alternative<Case>(action) ? 1 : 0;
    return count;
  }

  bool visible(const QString& name) const {
    const auto found = findAll(view, name);
    return found.size() == 1 && found.front()->isVisibleTo(window.get());
  }

  // The section rows shown, top to bottom.
  std::vector<Section> rows() const {
    std::vector<Section> shown;
    for (Section section : kAllKeyboardSections) {
      if (visible(sectionID(section))) shown.push_back(section);
    }
    return shown;
  }
  std::optional<Section> highlighted() const {
    std::optional<Section> selected;
    for (Section section : kAllKeyboardSections) {
      auto* row = find<SidebarRow>(view, sectionID(section));
      if (row != nullptr && row->isSelected() && row->isVisibleTo(window.get())) selected = section;
    }
    return selected;
  }

  QWidget* card() const { return find(view, QString::fromUtf8(cardID.c_str())); }
  QString cardTitle(QWidget* face) const {
    return face->findChildren<OneLineLabel*>().at(0)->fullText();
  }
  // The subtitle's lines as the card shows them (one, or two where one is
  // too narrow), each cut with an ellipsis only where it does not fit.
  QStringList cardSubtitleLines(QWidget* face) const {
    QStringList lines;
    const auto labels = face->findChildren<OneLineLabel*>();
    for (qsizetype index = 1; index < labels.size(); ++index) {
      if (labels[index]->isVisibleTo(window.get())) lines << labels[index]->text();
    }
    return lines;
  }
  QString cardSubtitle(QWidget* face) const {
    return cardSubtitleLines(face).join(QStringLiteral(" · "));
  }

  void TearDown() override {
    window.reset();
    store.reset();
  }

  testing::FailOnIssues failOnIssues;
  Dependencies dependencies;
  std::shared_ptr<std::vector<AF::Action>> actions;
  // Lets the screens' reads deliver and deleted pages go.
  EffectQuiescence effects;
  std::unique_ptr<RecordedAppStore> store;
  std::unique_ptr<QWidget> window;
  AppView* view = nullptr;
  std::string calls;
  std::string cardID;
};

const std::vector<Section> kFour{Section::info, Section::configuration, Section::keyTest,
                                 Section::firmware};

// MARK: Onboarding and the sidebar

TEST_F(AppViewTest, WithoutAKeyboardTheOnboardingShowsAndTheFourRowsStandInert) {
  build(started({}));
  // The window's own Task, after the launch's: it starts nothing.
  EXPECT_EQ(sent<AF::Task>(), 1u);
  EXPECT_TRUE(visible("onboarding"));
  EXPECT_EQ(view->keyboardView(), nullptr);
  EXPECT_EQ(view->navigationTitle(), QStringLiteral("ORVANE Ruzezuv"));
  EXPECT_EQ(view->navigationSubtitle(), QStringLiteral("未检测到设备"));
  EXPECT_EQ(rows(), kFour);
  EXPECT_EQ(highlighted(), std::nullopt);
  for (Section section : kFour) EXPECT_FALSE(find(view, sectionID(section))->isEnabled());
  const std::size_t before = actions->size();
  click(find(view, sectionID(Section::keyTest)));
  EXPECT_EQ(actions->size(), before);

  // The steps in their order, numbered, and the catalog's count.
  EXPECT_NE(findByAccessibleName(view, QStringLiteral("1. 用 USB 线连接键盘")), nullptr);
  EXPECT_NE(findByAccessibleName(view, QStringLiteral("2. 无线模式也能显示")), nullptr);
  EXPECT_NE(findByAccessibleName(view, QStringLiteral("3. 按键测试需要授权")), nullptr);
  auto* note = find<ThemeLabel>(view, "onboarding.note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(
      note->text(),
      QStringLiteral("QV TAROK 75 已在真机验证 · 其余 %1 款 ORVANE 键盘与接收器按官方驱动适配")
          .arg(KeyboardModel::all().size() - 1));

  // The footer calls back and sends nothing.
  click(find(view, "sidebar.diagnostics"));
  click(find(view, "sidebar.settings"));
  EXPECT_EQ(calls, "diagnostics settings ");
  EXPECT_EQ(actions->size(), before);
  writeScreenshots(window.get(), "main-onboarding");
}

// Without a keyboard Tab goes between the sidebar's controls only: the
// onboarding page, which holds none, is no stop of its own (the focus
// showed nowhere on it, and the arrow keys scrolled it).
TEST_F(AppViewTest, WithoutAKeyboardTabStopsOnlyOnTheSidebarsControls) {
  build(started({}));
  const auto stops = expectEveryTabStopMarked(window.get());
  std::vector<std::string> names;
  for (QWidget* stop : stops) names.push_back(stop->objectName().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"sidebar.diagnostics", "sidebar.settings"}));
}

TEST_F(AppViewTest, EveryIdentifierOfTheSidebarStandsOnce) {
  build(started({KeyboardClient::previewKeyboard()}));
  for (const char* id : {"sidebar.diagnostics", "sidebar.settings", "sidebar.keyboard"}) {
    EXPECT_EQ(findAll(view, QString::fromUtf8(id)).size(), 1) << id;
  }
  for (Section section : kAllKeyboardSections)
    EXPECT_EQ(findAll(view, sectionID(section)).size(), 1);
  EXPECT_FALSE(visible("onboarding"));
}

TEST_F(AppViewTest, ChoosingARowSendsOneBindingAndTheHighlightFollowsThePage) {
  build(started({KeyboardClient::previewKeyboard()}));
  EXPECT_EQ(rows(), kFour);
  EXPECT_EQ(highlighted(), Section::info);
  EXPECT_NE(dynamic_cast<DeviceInfoView*>(view->keyboardView()->screen()), nullptr);
  EXPECT_EQ(view->navigationTitle(), QStringLiteral("概览"));

  // The sections a row click bound, in order (the screens send their own
  // actions under Detail too).
  const auto bindings = [&] {
    std::vector<Section> bound;
    for (const auto& action : *actions) {
      const auto* detail = std::get_if<AF::Detail>(&action);
      if (detail == nullptr) continue;
      if (const auto* binding = std::get_if<BindingAction<KF::State>>(&detail->action)) {
        if (const Section* section = binding->value(&KF::State::section)) bound.push_back(*section);
      }
    }
    return bound;
  };
  EXPECT_TRUE(bindings().empty());
  click(find(view, sectionID(Section::keyTest)));
  effects.settle();
  EXPECT_EQ(bindings(), std::vector<Section>{Section::keyTest});
  EXPECT_EQ(highlighted(), Section::keyTest);
  EXPECT_NE(dynamic_cast<KeyTestView*>(view->keyboardView()->screen()), nullptr);
  EXPECT_EQ(view->navigationTitle(), QStringLiteral("按键测试"));

  for (auto [section, check] : std::vector<std::pair<Section, std::function<bool(QWidget*)>>>{
           {Section::configuration,
            [](QWidget* w) { return dynamic_cast<ConfigurationView*>(w) != nullptr; }},
           {Section::firmware,
            [](QWidget* w) { return dynamic_cast<FirmwareView*>(w) != nullptr; }},
       }) {
    click(find(view, sectionID(section)));
    effects.settle();
    EXPECT_EQ(highlighted(), section);
    EXPECT_TRUE(check(view->keyboardView()->screen()));
  }
}

TEST_F(AppViewTest, TheLabRowFollowsTheSwitchAndTheHighlightFallsBackToTheOverview) {
  build(started({KeyboardClient::previewKeyboard()}));
  const SharedSetting& labs = dependencies.userSettings.experimentalCustomFirmware;
  labs.set(true);
  effects.settle();
  EXPECT_EQ(rows().size(), 5u);
  auto* lab = find<SidebarRow>(view, sectionID(Section::customFirmware));
  ASSERT_NE(lab, nullptr);
  auto* badge = lab->findChild<Badge*>();
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->text(), QStringLiteral("实验"));
  click(lab);
  effects.settle();
  EXPECT_EQ(highlighted(), Section::customFirmware);
  EXPECT_NE(dynamic_cast<CustomFirmwareView*>(view->keyboardView()->screen()), nullptr);

  // Off again: the row goes, the overview is shown, the choice is kept.
  labs.set(false);
  effects.settle();
  EXPECT_EQ(rows(), kFour);
  EXPECT_EQ(highlighted(), Section::info);
  EXPECT_NE(dynamic_cast<DeviceInfoView*>(view->keyboardView()->screen()), nullptr);
  EXPECT_EQ(store->state().detail->section, Section::customFirmware);
  labs.set(true);
  effects.settle();
  EXPECT_EQ(highlighted(), Section::customFirmware);
}

// The weakest contrast of the focus ring drawn along the edge of `row` (its
// place in `image`, a render at scale 1), on the edge's straight stretches
// away from the corners: of the ring's outermost pixel against the pixel
// just outside the row and against the first pixel inside the ring's band.
double edgeRingContrast(const QImage& image, const QRect& row) {
  constexpr int kCorner = 8;
  const int band = static_cast<int>(kFocusRingWidth);
  double weakest = 21.0;
  const auto sample = [&](QPoint ring, QPoint inward) {
    const QColor colour = image.pixelColor(ring);
    weakest = std::min({weakest, contrast(colour, image.pixelColor(ring - inward)),
                        contrast(colour, image.pixelColor(ring + inward * band))});
  };
  for (int x = row.left() + kCorner; x <= row.right() - kCorner; ++x) {
    sample(QPoint(x, row.top()), QPoint(0, 1));
    sample(QPoint(x, row.bottom()), QPoint(0, -1));
  }
  for (int y = row.top() + kCorner; y <= row.bottom() - kCorner; ++y) {
    sample(QPoint(row.left(), y), QPoint(1, 0));
    sample(QPoint(row.right(), y), QPoint(-1, 0));
  }
  return weakest;
}

// Tab brings the focus to a sidebar row, the selected one too: its ring
// reads against the sidebar outside it and against what lies inside it, in
// light and dark. (On the selected row the accent ring lay on the brand
// fill, the same red in light, so that the focus seemed to vanish there.)
TEST_F(AppViewTest, TheFocusRingOnASidebarRowStandsOutAlsoOnTheSelectedOne) {
  build(started({KeyboardClient::previewKeyboard()}));
  click(find(view, sectionID(Section::configuration)));
  effects.settle();
  ASSERT_EQ(highlighted(), Section::configuration);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const auto tabTo = [&](QWidget* row) {
    window->setFocus(Qt::OtherFocusReason);
    for (int presses = 0; presses < 100 && !row->hasFocus(); ++presses) {
      pressKey(QApplication::focusWidget(), Qt::Key_Tab);
    }
  };
  for (const Section section : {Section::keyTest, Section::configuration}) {
    auto* row = find<SidebarRow>(view, sectionID(section));
    ASSERT_NE(row, nullptr);
    tabTo(row);
    ASSERT_TRUE(row->showsFocusRing());
    for (const Appearance look : {Appearance::light, Appearance::dark}) {
      SCOPED_TRACE(row->accessibleName().toStdString() +
                   (look == Appearance::dark ? ", dark" : ", light"));
      const QImage image = render(window.get(), look);
      EXPECT_GE(edgeRingContrast(image, QRect(row->mapTo(window.get(), QPoint(0, 0)), row->size())),
                3.0);
    }
  }
  writeScreenshots(window.get(), QStringLiteral("main-focus-selected-row"));
}

// MARK: The device card

TEST_F(AppViewTest, TheCardNamesTheShownKeyboardAndItsStateAndWaitsWithoutOne) {
  KeyboardSummary unknownTransport = KeyboardClient::previewKeyboard();
  unknownTransport.transport = "?";
  struct Case {
    std::string what;
    S state;
    std::optional<AF::Action> then;
    std::string id;
    QString title;
    QString subtitle;
  };
  const KeyboardSummary preview = KeyboardClient::previewKeyboard();
  const std::vector<Case> cases{
      {"nothing shown though keyboards are connected", started({preview, kSecond}, false),
       std::nullopt, "sidebar.empty", "未连接键盘", "等待 USB 连接"},
      {"connected", started({preview}), std::nullopt, "sidebar.keyboard",
       QString::fromStdString(preview.displayName()),
       QStringLiteral("USB · 固件 %1")
           .arg(QString::fromStdString(FirmwareVersion{preview.releaseNumber}.description()))},
      {"transport unknown", started({unknownTransport}), std::nullopt, "sidebar.keyboard",
       QString::fromStdString(preview.displayName()),
       QStringLiteral("连接方式未知 · 固件 %1")
           .arg(QString::fromStdString(FirmwareVersion{preview.releaseNumber}.description()))},
      {"gone", started({preview}), AF::Action{AF::Detail{KF::KeyboardUpdated{std::nullopt}}},
       "sidebar.disconnectedKeyboard", QString::fromStdString(preview.displayName()),
       "已断开 · 显示上次读取的信息"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.state);
    if (c.then) send(*c.then);
    cardID = c.id;
    QWidget* face = card();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(cardTitle(face), c.title);
    EXPECT_EQ(cardSubtitle(face), c.subtitle);
    EXPECT_EQ(face->accessibleName(), c.title);
    // One keyboard or none: no picker.
    EXPECT_TRUE(findAll(view, "sidebar.devicePicker").empty());
  }
}

TEST_F(AppViewTest, AWirelessKeyboardsCardShowsItsConnectionAndItsFirmwareWhole) {
  KeyboardSummary wireless = KeyboardClient::previewKeyboard();
  wireless.transport = "Bluetooth Low Energy";
  wireless.releaseNumber = 0x0117;
  build(started({wireless}));
  cardID = "sidebar.keyboard";
  QWidget* face = card();
  ASSERT_NE(face, nullptr);
  // Too wide for one line of the sidebar: two, broken after the connection.
  EXPECT_EQ(cardSubtitleLines(face),
            (QStringList{QStringLiteral("Bluetooth Low Energy"), QStringLiteral("固件 0.1.1.7")}));
  EXPECT_EQ(face->accessibleDescription(), QStringLiteral("Bluetooth Low Energy · 固件 0.1.1.7"));
  writeScreenshots(window.get(), QStringLiteral("main-wireless"));

  // A short one stays on one line.
  wireless.transport = "USB";
  build(started({wireless}));
  EXPECT_EQ(cardSubtitleLines(card()), (QStringList{QStringLiteral("USB · 固件 0.1.1.7")}));
}

TEST_F(AppViewTest, WithTwoKeyboardsTheCardPicksTheShownOneUnlessItIsBusy) {
  const KeyboardSummary preview = KeyboardClient::previewKeyboard();
  build(started({preview, kSecond}));
  auto* picker = find<DeviceCard>(view, "sidebar.devicePicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->isEnabled());
  const auto items = picker->menu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), QString::fromStdString(locationText(preview)));
  EXPECT_EQ(items[1]->text(), QString::fromStdString(locationText(kSecond)));
  EXPECT_TRUE(items[0]->isIconVisibleInMenu());
  EXPECT_FALSE(items[1]->isIconVisibleInMenu());

  // The shown keyboard again changes nothing; the other replaces the page.
  KeyboardView* first = view->keyboardView();
  items[0]->trigger();
  effects.settle();
  EXPECT_EQ(view->keyboardView(), first);
  items[1]->trigger();
  effects.settle();
  EXPECT_EQ(store->state().selection(), kSecond.id);
  EXPECT_NE(view->keyboardView(), first);
  EXPECT_EQ(sent<AF::SelectKeyboard>(), 2u);
  EXPECT_TRUE(picker->menu()->actions()[1]->isIconVisibleInMenu());

  // A write in flight holds the page: the picker is disabled.
  S busy = started({preview, kSecond});
  busy.detail->firmware.phase = FirmwareFeature::Phase::flashing(3, 10, 30);
  build(busy);
  picker = find<DeviceCard>(view, "sidebar.devicePicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(picker->isEnabled());
  click(picker);
  EXPECT_FALSE(picker->menu()->isVisible());
}

// The mark is all that tells two keyboards of one name apart: it stands out
// from the menu in the appearance in force when the menu opens, also when
// the desktop switched after the menu was built, and while it is open.
TEST_F(AppViewTest, ThePickersMarkFollowsTheAppearanceInForce) {
  const KeyboardSummary first = KeyboardClient::previewKeyboard();
  KeyboardSummary twin = first;
  twin.id.locationID = 0x03200000;
  struct Case {
    Appearance built;
    Appearance opened;
    Appearance switchedWhileOpen;
  };
  for (const auto& [built, opened, switched] :
       {Case{Appearance::light, Appearance::dark, Appearance::dark},
        Case{Appearance::dark, Appearance::light, Appearance::light},
        Case{Appearance::dark, Appearance::dark, Appearance::dark},
        Case{Appearance::light, Appearance::light, Appearance::dark},
        Case{Appearance::dark, Appearance::dark, Appearance::light}}) {
    SCOPED_TRACE(::testing::Message()
                 << "built " << static_cast<int>(built) << ", opened " << static_cast<int>(opened)
                 << ", then " << static_cast<int>(switched));
    installApplicationLook(built);
    build(started({first, twin}));
    auto* picker = find<DeviceCard>(view, "sidebar.devicePicker");
    ASSERT_NE(picker, nullptr);
    installApplicationLook(opened);
    click(picker);
    QMenu* menu = picker->menu();
    ASSERT_TRUE(menu->isVisible());
    const QImage image = render(menu, switched);
    const auto items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_GE(menuMarkContrast(menu, items[0], image), 3.0);
    EXPECT_LT(menuMarkContrast(menu, items[1], image), 1.2);
    menu->hide();
  }
  installApplicationLook(Appearance::light);
}

TEST_F(AppViewTest, DeviceNamesAreShownAsTheyStand) {
  // A keyboard the catalog does not know is named by its own product string.
  const KeyboardSummary odd =
      menubartest::keyboard(menubartest::kUnknown, 0x01300000, false, 0, "<b>Board</b> & Co");
  build(started({odd, kSecond}));
  cardID = "sidebar.keyboard";
  QWidget* face = card();
  ASSERT_NE(face, nullptr);
  auto* title = face->findChildren<OneLineLabel*>().at(0);
  EXPECT_EQ(title->textFormat(), Qt::PlainText);
  EXPECT_EQ(title->fullText(), QString::fromStdString(odd.displayName()));
  EXPECT_TRUE(title->fullText().contains(QStringLiteral("<b>Board</b> & Co")));
  // In the menu "&" marks no mnemonic.
  auto* picker = find<DeviceCard>(view, "sidebar.devicePicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->menu()->actions()[0]->text().contains(QStringLiteral("<b>Board</b> && Co")));
}

// MARK: The keyboard page

TEST_F(AppViewTest, TheBannerShowsOnlyWhileTheKeyboardIsGoneAndSaysWhyDuringAFlash) {
  const KeyboardSummary preview = KeyboardClient::previewKeyboard();
  build(started({preview}));
  EXPECT_FALSE(visible("detail.disconnected"));
  EXPECT_EQ(view->navigationSubtitle(), QString::fromStdString(preview.displayName()));

  send(AF::Detail{KF::KeyboardUpdated{std::nullopt}});
  ASSERT_TRUE(visible("detail.disconnected"));
  auto* banner = find<SymbolLabel>(view, "detail.disconnected");
  EXPECT_EQ(banner->textLabel()->text(),
            QStringLiteral("设备已断开，显示上次读取信息；重新连接后自动刷新"));
  // The page keeps showing the last values below it.
  EXPECT_NE(dynamic_cast<DeviceInfoView*>(view->keyboardView()->screen()), nullptr);
  writeScreenshots(window.get(), "main-disconnected");

  send(AF::Detail{KF::KeyboardUpdated{preview}});
  EXPECT_FALSE(visible("detail.disconnected"));

  for (auto set : std::vector<std::function<void(KF::State&)>>{
           [](KF::State& s) {
             s.firmware.phase = FirmwareFeature::Phase::waitingForReboot(FlashOutcome::unconfirmed);
           },
           [](KF::State& s) {
             s.customFirmware.phase = CustomFirmwareFeature::Phase::flashing(1, 2, 50);
           },
       }) {
    S state = started({preview});
    set(*state.detail);
    state.detail->isConnected = false;
    build(state);
    ASSERT_TRUE(visible("detail.disconnected"));
    EXPECT_EQ(find<SymbolLabel>(view, "detail.disconnected")->textLabel()->text(),
              QStringLiteral("设备正在重启…"));
  }
}

TEST_F(AppViewTest, DroppingThePageBringsTheOnboardingBack) {
  build(started({KeyboardClient::previewKeyboard()}));
  ASSERT_NE(view->keyboardView(), nullptr);
  send(AF::SelectKeyboard{std::nullopt});
  EXPECT_EQ(view->keyboardView(), nullptr);
  EXPECT_TRUE(visible("onboarding"));
  cardID = "sidebar.empty";
  EXPECT_NE(card(), nullptr);
  EXPECT_TRUE(findAll(view, "sidebar.keyboard").empty());
}

// MARK: Screenshots

TEST_F(AppViewTest, ALongPresetNameLeavesTheWindowAndTheSidebarTheirWidth) {
  // One word without a place to break it, as a file may name a preset.
  ProfilePreset imported = PresetClient::previewPreset();
  imported.name = "Aurora";
  for (int index = 0; index < 16; ++index) imported.name += "BorealisNight";
  dependencies.presetClient.presets = [imported] { return std::vector<ProfilePreset>{imported}; };
  S state = started({KeyboardClient::previewKeyboard()});
  state.detail->section = Section::configuration;
  build(state);
  const int sidebar = view->sidebar()->width();
  send(AF::Detail{KF::Configuration{ConfigurationFeature::PresetImported{imported}}});
  ASSERT_TRUE(store->state().detail->configuration.banner.has_value());
  EXPECT_EQ(window->width(), WindowSize::main.width());
  EXPECT_EQ(view->sidebar()->width(), sidebar);
  writeScreenshots(window.get(), QStringLiteral("main-configuration-long-name"));
}

TEST_F(AppViewTest, ScreenshotsOfEverySection) {
  dependencies.userSettings.experimentalCustomFirmware.set(true);
  const std::vector<std::pair<Section, const char*>> sections{
      {Section::info, "main-info"},
      {Section::configuration, "main-configuration"},
      {Section::keyTest, "main-keytest"},
      {Section::firmware, "main-firmware"},
      {Section::customFirmware, "main-custom-firmware"},
  };
  for (const auto& [section, name] : sections) {
    SCOPED_TRACE(name);
    S state = started({KeyboardClient::previewKeyboard(), kSecond});
    state.detail->section = section;
    build(state);
    effects.settle();
    EXPECT_EQ(highlighted(), section);
    writeScreenshots(window.get(), QString::fromUtf8(name));
  }
}

}  // namespace
}  // namespace orvane
