// The configuration screen's editor cards on their own: what each shows and
// what it reports.

// The library's headers before Qt's: Qt defines "emit" as a macro.
#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/Configuration/Views/BannerView.hpp"
#include "OrvaneFeatures/Configuration/Views/FieldLabel.hpp"
#include "OrvaneFeatures/Configuration/Views/LightingEditor.hpp"
#include "OrvaneFeatures/Configuration/Views/PowerEditor.hpp"
#include "OrvaneFeatures/Configuration/Views/PresetLibraryView.hpp"
#include "OrvaneFeatures/MenuBar/Views/QuickLightingControls.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "OrvaneFeatures/DesignSystem/Views/BrightnessPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SwitchButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;
using Edit = ConfigurationFeature::Edit;
using Edits = std::vector<Edit>;

// Builds a lighting presentation that lists every RGB effect, with true as the option's last flag
// only for raw value 3. It selects a shown, enabled colour with random colour on, brightness 2 and
// speed 0, which the editor shows as "1 / 5".
LightingPresentation lighting() {
  LightingPresentation presentation;
  for (const auto& effect : LightingEffect::rgbEffects()) {
    presentation.effects.push_back({effect.rawValue, effect.name,
                                    EffectOption::symbolFor(effect.englishName),
                                    effect.rawValue == 3});
  }
  presentation.effectName = "常亮";
  presentation.showsColor = true;
  presentation.brightness = 2;
  presentation.speed = 0;
  presentation.randomColor = true;
  presentation.color = LEDColor{0x33, 0x66, 0xCC};
  presentation.isEnabled = true;
  return presentation;
}

// The editor only reports edits. The presentation is never updated, so each click is judged
// against the same starting state.
TEST(LightingEditorView, APickedColourIsTheColourAndThenTheEndOfRandomColour) {
  Stage stage(760);
  auto* editor = stage.add(new LightingEditor);
  editor->setPresentation(lighting());
  stage.layOut();
  Edits edits;
  QObject::connect(editor, &LightingEditor::edited,
                   [&](const Edit& edit) { edits.push_back(edit); });

  // A swatch reports two edits: the colour, then randomColor(false), because a picked colour ends
  // random colour.
  click(find(editor, "config.color.swatch.FF0000"));
  click(find(editor, "config.color.random"));
  // Effect buttons report the raw value in their id ("config.effect.0" gives effect(0)).
  // Brightness segment 4 reports brightness(4).
  click(find(editor, "config.effect.0"));
  click(find<BrightnessPicker>(editor, "config.brightness")->segment(4));
  EXPECT_EQ(edits, (Edits{Edit::color(LEDColor{0xFF, 0, 0}), Edit::randomColor(false),
                          Edit::randomColor(true), Edit::effect(0), Edit::brightness(4)}));
}

// Covers both sides of each marker and of editability in one editor, set twice with a changed
// presentation.
TEST(LightingEditorView, ShowsItsMarkersAndDisablesEveryControlWhenNotEditable) {
  Stage stage(760);
  auto* editor = stage.add(new LightingEditor);
  LightingPresentation presentation = lighting();
  editor->setPresentation(presentation);
  stage.layOut();
  EXPECT_FALSE(shown(find(editor, "config.effect.dirty")));
  EXPECT_FALSE(shown(find(editor, "config.effect.customHint")));
  // Speed is shown counted from one out of five, so stored speed 0 reads "1 / 5" and 4 reads "5 /
  // 5".
  EXPECT_EQ(find<QLabel>(editor, "config.speed.value")->text(), QStringLiteral("1 / 5"));

  presentation.isEffectDirty = true;
  presentation.isCustomEffect = true;
  // With showsColor off, the random-colour control is hidden along with the rest of the colour
  // part.
  presentation.showsColor = false;
  presentation.speed = 4;
  // Marking random colour as dirty is part of the second presentation, together with the two
  // notes.
  presentation.dirty = {ProfileField::randomColor};
  presentation.isEnabled = false;
  editor->setPresentation(presentation);
  EXPECT_TRUE(shown(find(editor, "config.effect.dirty")));
  EXPECT_TRUE(shown(find(editor, "config.effect.customHint")));
  EXPECT_FALSE(shown(find(editor, "config.color.random")));
  EXPECT_EQ(find<QLabel>(editor, "config.speed.value")->text(), QStringLiteral("5 / 5"));
  // The selected effect (3), the brightness picker and the speed slider must all be disabled while
  // isEnabled is false.
  for (const char* id : {"config.effect.3", "config.brightness", "config.speed"}) {
    EXPECT_FALSE(find(editor, id)->isEnabled()) << id;
  }
  Edits edits;
  QObject::connect(editor, &LightingEditor::edited,
                   [&](const Edit& edit) { edits.push_back(edit); });
  // A click on a disabled effect button must report nothing.
  click(find(editor, "config.effect.0"));
  EXPECT_TRUE(edits.empty());
}

// Hidden notes must leave no gap. Each shown note takes its own height plus 10 of spacing and
// pushes everything below it down.
TEST(LightingEditorView, ItsNotesTakeRoomOnlyWhileShown) {
  Stage stage(760);
  auto* editor = stage.add(new LightingEditor);
  LightingPresentation presentation = lighting();
  // Sets both notes on or off together, then lays out and settles, so positions are read after the
  // layouts have run.
  const auto show = [&](bool notes) {
    presentation.isEffectDirty = notes;
    presentation.isCustomEffect = notes;
    editor->setPresentation(presentation);
    stage.layOut();
    settleLayouts();
  };
  // A widget's top edge in the editor's coordinates, so positions can be compared across layouts.
  const auto top = [&](QWidget* widget) { return widget->mapTo(editor, QPoint()).y(); };
  show(false);
  // The effect grid is the parent of the effect buttons. Its position stands for the whole grid.
  QWidget* grid = find(editor, "config.effect.3")->parentWidget();
  QWidget* brightness = find(editor, "config.brightness");
  // Without either note the effect card holds only the grid.
  const int gridTop = top(grid);
  const int brightnessTop = top(brightness);

  show(true);
  QWidget* dirty = find(editor, "config.effect.dirty");
  QWidget* hint = find(editor, "config.effect.customHint");
  // The dirty note takes the grid's old place, and the grid moves down by the note's height plus
  // 10 of spacing.
  EXPECT_EQ(top(dirty), gridTop);
  EXPECT_EQ(top(grid), gridTop + dirty->height() + 10);
  // The brightness picker moves by both notes' heights and two gaps of 10, which is 20 in all.
  EXPECT_EQ(top(brightness), brightnessTop + dirty->height() + hint->height() + 20);

  // Hiding the notes again must restore the exact starting positions, so nothing is left over from
  // the shown state.
  show(false);
  EXPECT_EQ(top(grid), gridTop);
  EXPECT_EQ(top(brightness), brightnessTop);
}

// Marking a label as dirty must not change its width, so labels in a column stay aligned. Only a
// tooltip is added, and it is removed on unmark.
TEST(FieldLabelView, KeepsItsWidthWhetherMarkedOrNot) {
  Stage stage;
  auto* label = stage.add(new FieldLabel("颜色"));
  stage.layOut();
  const int width = label->sizeHint().width();
  label->setDirty(true);
  EXPECT_EQ(label->sizeHint().width(), width);
  EXPECT_FALSE(label->toolTip().isEmpty());
  label->setDirty(false);
  EXPECT_TRUE(label->toolTip().isEmpty());
}

// The presentation holds sleep seconds, deep-sleep minutes, the dirty fields and editability, in
// that order. Sleep 0 means the sleep timer is off.
TEST(PowerEditorView, SlidersReportWholeStepsAndTheSwitchesTurnTimersOffAndOn) {
  Stage stage(640);
  auto* editor = stage.add(new PowerEditor);
  editor->setPresentation({0, 30, {ProfileField::sleepSeconds}, true});
  stage.layOut();
  auto* sleepSlider = find<QSlider>(editor, "config.sleep.slider");
  auto* deepSlider = find<QSlider>(editor, "config.deepSleep.slider");
  // Off: the switch is on, the slider rests disabled at the default.
  EXPECT_TRUE(find<SwitchButton>(editor, "config.sleep.never")->isOn());
  EXPECT_FALSE(sleepSlider->isEnabled());
  // While off, the slider rests at 300 and the label reads "不休眠" in place of a time.
  EXPECT_EQ(sleepSlider->value(), 300);
  EXPECT_EQ(find<QLabel>(editor, "config.sleep.value")->text(), QStringLiteral("不休眠"));
  EXPECT_EQ(find<QLabel>(editor, "config.deepSleep.value")->text(), QStringLiteral("30 分钟"));
  writeScreenshots(&stage, QStringLiteral("config-sleep-off"));

  Edits edits;
  QObject::connect(editor, &PowerEditor::edited, [&](const Edit& edit) { edits.push_back(edit); });
  // Turning "never" off reports the default of 300 seconds. Turning deep sleep's "never" on
  // reports 0 minutes.
  click(find(editor, "config.sleep.never"));
  click(find(editor, "config.deepSleep.never"));
  EXPECT_EQ(edits, (Edits{Edit::sleepSeconds(300), Edit::deepSleepMinutes(0)}));
  // The owner did not take the changes: the controls show its values again.
  EXPECT_TRUE(find<SwitchButton>(editor, "config.sleep.never")->isOn());

  edits.clear();
  editor->setPresentation({45, 30, {}, true});
  // A value off the step grid is still shown as given: 45 reads "45 秒".
  EXPECT_EQ(find<QLabel>(editor, "config.sleep.value")->text(), QStringLiteral("45 秒"));
  // Sleep positions round to whole steps of 10 in this range: 35 reports 40, 34 reports 30, and
  // 300 stays 300.
  for (int position : {35, 34, 300}) sleepSlider->setValue(position);
  // Deep-sleep positions round to steps of 5: 18 reports 20, and 17 reports 15. Moving on to 15
  // reports 15 again, because each move reports even when the rounded value repeats.
  for (int position : {18, 17, 15}) deepSlider->setValue(position);
  EXPECT_EQ(edits, (Edits{Edit::sleepSeconds(40), Edit::sleepSeconds(30), Edit::sleepSeconds(300),
                          Edit::deepSleepMinutes(20), Edit::deepSleepMinutes(15),
                          Edit::deepSleepMinutes(15)}));

  // A presentation that is not editable disables the sliders and the "never" switches.
  editor->setPresentation({45, 30, {}, false});
  EXPECT_FALSE(sleepSlider->isEnabled());
  EXPECT_FALSE(find(editor, "config.deepSleep.never")->isEnabled());
}

// How well the knob of the slider drawn in `area` of `image` (a render at
// scale 1) reads against `ground`, what the slider lies on: the weakest,
// among rays from the knob's centre up and down (the track runs left and
// right), of the strongest contrast with `ground` on the ray's stretch
// through the outer half of the knob's bounding square. The knob is the
// tallest run of columns that differ from `ground`.
double knobContrast(const QImage& image, const QRect& area, const QColor& ground) {
  // Scans each column for the vertical span of pixels that differ from the ground by more than 2.
  // It keeps the tallest span and the run of adjacent columns that share it. An equal span that is
  // not adjacent to the run is ignored, so only the first tallest run counts.
  int tallest = 0;
  int first = -1;
  int last = -1;
  int top = 0;
  for (int x = area.left(); x <= area.right(); ++x) {
    int from = -1;
    int to = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if (near(image.pixelColor(x, y), ground, 2)) continue;
      if (from < 0) from = y;
      to = y;
    }
    // A column with no differing pixel has height 0, so columns of bare ground never start a run.
    const int height = from < 0 ? 0 : to - from + 1;
    if (height > tallest) {
      tallest = height;
      first = last = x;
      top = from;
    } else if (height == tallest && x == last + 1) {
      last = x;
    }
  }
  // With nothing drawn, the result is 1.0, the contrast of the ground against itself.
  if (tallest == 0) return 1.0;
  // In pixel edges: pixel (x, y) covers [x, x + 1) x [y, y + 1).
  const QPointF centre((first + last + 1) / 2.0, top + tallest / 2.0);
  // Starts from 21.0, the highest contrast ratio, so the first ray's value always replaces it.
  double weakest = 21.0;
  // Rays run from 40 to 140 degrees and from 220 to 320 degrees, in steps of 20. This skips the 40
  // degrees on each side of horizontal, where the track would count as the knob.
  for (const int start : {40, 220}) {
    for (int angle = start; angle <= start + 100; angle += 20) {
      // The y term is negated because image rows grow downwards, so positive angles point up.
      const QPointF ray(std::cos(qDegreesToRadians(angle)), -std::sin(qDegreesToRadians(angle)));
      // This is the distance along the ray to the side of the knob's square: half its side over
      // the larger of |cos| and |sin|. At 90 degrees it is tallest/2, and at 40 degrees it is
      // tallest/2/0.766.
      const double edge = tallest / 2.0 / std::max(std::abs(ray.x()), std::abs(ray.y()));
      double strongest = 1.0;
      // Samples every quarter pixel from half the edge distance to the edge. This is the outer
      // half, where a knob's rim meets the ground.
      for (double distance = edge / 2; distance <= edge; distance += 0.25) {
        const QPointF at = centre + ray * distance;
        // Flooring maps the point to the pixel that covers it, matching the pixel-edge coordinates
        // of the centre.
        const QPoint pixel(static_cast<int>(std::floor(at.x())),
                           static_cast<int>(std::floor(at.y())));
        // Points that fall outside the render are skipped, so a knob at the image border does not
        // read outside it.
        if (image.rect().contains(pixel)) {
          strongest = std::max(strongest, contrast(image.pixelColor(pixel), ground));
        }
      }
      // Each ray counts by its best sample. The result is the worst ray, so a knob must stand out
      // in every direction up and down.
      weakest = std::min(weakest, strongest);
    }
  }
  return weakest;
}

// Every slider's knob reads at 3:1 or more against the card or panel it
// lies on, in light and dark, wherever it stands: the white knob on a white
// card, or the style's grey one on a dark card, all but vanished. A
// disabled sleep timer's slider still looks disabled, with no accent on
// it, and its knob can still be made out.
TEST(SliderKnob, ReadsAgainstWhatTheSliderLiesOnInBothAppearances) {
  using Place = std::function<QWidget*(Stage&, std::int64_t value)>;
  // One slider to check: its object name, how to build the view that holds it at a value, the
  // values to try, the theme colour it lies on, and whether it should be enabled.
  struct Case {
    const char* id;
    Place place;
    std::vector<std::int64_t> values;
    ThemeColor ground;
    bool enabled = true;
  };
  const Place speed = [](Stage& stage, std::int64_t value) -> QWidget* {
    auto* editor = stage.add(new LightingEditor);
    LightingPresentation presentation = lighting();
    presentation.speed = value;
    editor->setPresentation(presentation);
    return editor;
  };
  // The tray's controls show the slider only with lighting shown and enabled.
  const Place traySpeed = [](Stage& stage, std::int64_t value) -> QWidget* {
    auto* controls = stage.add(new QuickLightingControls({}));
    MenuBarLightingPresentation presentation;
    presentation.showsLighting = true;
    presentation.isEnabled = true;
    presentation.speed = value;
    controls->setPresentation(presentation);
    return controls;
  };
  // Puts the tried value on one timer and keeps the other at a fixed value: 120 seconds for sleep,
  // or 30 minutes for deep sleep.
  const auto timer = [](bool deep) -> Place {
    return [deep](Stage& stage, std::int64_t value) -> QWidget* {
      auto* editor = stage.add(new PowerEditor);
      editor->setPresentation({deep ? 120 : value, deep ? value : 30, {}, true});
      return editor;
    };
  };
  // Values cover each slider's ends and points between. A timer value of 0 turns that timer off,
  // which disables its slider.
  const std::vector<Case> cases{
      {"config.speed", speed, {0, 1, 2, 3, 4}, Theme::surface},
      {"menubar.speed", traySpeed, {0, 1, 2, 3, 4}, Theme::background},
      {"config.sleep.slider", timer(false), {30, 120, 170, 300}, Theme::surface},
      {"config.deepSleep.slider", timer(true), {15, 30, 95, 300}, Theme::surface},
      // Off: disabled, at the default.
      {"config.sleep.slider", timer(false), {0}, Theme::surface, false},
      {"config.deepSleep.slider", timer(true), {0}, Theme::surface, false},
  };
  for (const Case& each : cases) {
    for (const std::int64_t value : each.values) {
      // Each value gets a fresh stage, so no state is carried over from the previous view.
      Stage stage(640);
      QWidget* view = each.place(stage, value);
      stage.layOut();
      auto* slider = find<QSlider>(view, QString::fromUtf8(each.id));
      ASSERT_NE(slider, nullptr) << each.id;
      // Guards the case's premise, since the thresholds and the accent check depend on whether the
      // slider is enabled.
      ASSERT_EQ(slider->isEnabled(), each.enabled) << each.id;
      for (const Appearance look : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(std::string(each.id) + " at " + std::to_string(value) +
                     (look == Appearance::dark ? ", dark" : ", light"));
        const QImage image = render(&stage, look);
        const QRect area(slider->mapTo(&stage, QPoint(0, 0)), slider->size());
        const QColor ground = qColor(each.ground, look);
        // The slider's top-left pixel must be the expected ground, or the knob scan would measure
        // against the wrong colour.
        ASSERT_TRUE(near(image.pixelColor(area.topLeft()), ground))
            << image.pixelColor(area.topLeft()).name().toStdString();
        const double knob = knobContrast(image, area, ground);
        // A disabled knob may be fainter, but it must still reach 2:1.
        EXPECT_GE(knob, each.enabled ? 3.0 : 2.0);
        if (each.enabled) continue;
        const QColor accent = qColor(Theme::accent, look);
        int accented = 0;
        // Counts every pixel within 24 of the accent colour across the slider. A disabled slider
        // must have none.
        for (int y = area.top(); y <= area.bottom(); ++y) {
          for (int x = area.left(); x <= area.right(); ++x) {
            accented += near(image.pixelColor(x, y), accent, 24) ? 1 : 0;
          }
        }
        EXPECT_EQ(accented, 0);
      }
    }
  }
}

// A preset library presentation with both loading and saving allowed. Tests turn flags off as they
// need.
PresetLibraryPresentation library(std::vector<PresetLibraryPresentation::Row> rows) {
  PresetLibraryPresentation presentation;
  presentation.rows = std::move(rows);
  presentation.canLoad = true;
  presentation.canSave = true;
  return presentation;
}

// A row whose ID has idByte as its last byte and zero elsewhere. Calling it again with the same
// byte gives the same ID, so expected reports can be rebuilt. Every row has the same fixed summary
// text.
PresetLibraryPresentation::Row row(std::uint8_t idByte, std::string name, bool compatible = true) {
  UUID::Bytes bytes{};
  bytes[15] = idByte;
  return {UUID(bytes), std::move(name), "常亮 · 亮度 中 · #CC3366 · 2026年1月2日 03:04",
          compatible};
}

// With isLoading set, neither the list nor the error is shown, even though both are present.
TEST(PresetLibraryViewTest, TheBodyShowsLoadingFailureListOrTheEmptyText) {
  Stage stage(760);
  auto* view = stage.add(new PresetLibraryView);
  PresetLibraryPresentation presentation = library({row(1, "夜间")});
  presentation.isLoading = true;
  presentation.errorMessage = "无法读取";
  view->setPresentation(presentation);
  stage.layOut();
  EXPECT_FALSE(shown(find(view, "preset.title")));
  EXPECT_FALSE(shown(find(view, "preset.error")));

  presentation.isLoading = false;
  view->setPresentation(presentation);
  // Once loading ends, the error replaces the list and carries its message as its accessible name.
  EXPECT_TRUE(shown(find(view, "preset.error")));
  EXPECT_EQ(find(view, "preset.error")->accessibleName(), QStringLiteral("无法读取"));
  EXPECT_FALSE(shown(find(view, "preset.title")));

  // With no rows, the empty text is shown.
  view->setPresentation(library({}));
  EXPECT_TRUE(shown(find(view, "preset.empty")));

  view->setPresentation(library({row(1, "夜间"), row(2, "夜间", false), row(3, "清晨")}));
  EXPECT_EQ(findAll(view, "preset.title").size(), 3);
  // Load buttons are named after the preset, so the two rows named "夜间" give two matches. The
  // incompatible row is marked "其他型号".
  EXPECT_EQ(findAll(view, "preset.load.夜间").size(), 2);
  EXPECT_NE(findByAccessibleName(view, "其他型号"), nullptr);
}

// Checks saving and the row buttons with saving turned off: the save button is disabled, yet
// Return in the name field still asks to save.
TEST(PresetLibraryViewTest, ButtonsReportTheirPresetAndReturnSavesEvenWhenSavingIsOff) {
  Stage stage(760);
  auto* view = stage.add(new PresetLibraryView);
  PresetLibraryPresentation presentation = library({row(1, "夜间"), row(2, "清晨")});
  presentation.canSave = false;
  view->setPresentation(presentation);
  stage.layOut();
  std::vector<std::string> reported;
  QObject::connect(view, &PresetLibraryView::saveRequested, [&] { reported.push_back("save"); });
  QObject::connect(view, &PresetLibraryView::loadRequested,
                   [&](const UUID& id) { reported.push_back("load " + id.description()); });
  QObject::connect(view, &PresetLibraryView::exportRequested,
                   [&](const UUID& id) { reported.push_back("export " + id.description()); });
  QObject::connect(view, &PresetLibraryView::deleteRequested,
                   [&](const UUID& id) { reported.push_back("delete " + id.description()); });

  EXPECT_FALSE(find(view, "preset.save")->isEnabled());
  pressKey(find(view, "preset.name"), Qt::Key_Return);
  click(find(view, "preset.load.清晨"));
  // Export and delete are in a row's menu rather than on buttons. The menu is found as a child of
  // its tool button.
  auto* menu = find<QToolButton>(view, "preset.menu.夜间");
  click(menu);
  auto* popup = menu->findChild<QMenu*>();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  // The menu holds exactly export, then delete. The expected reports rely on this order.
  ASSERT_EQ(popup->actions().size(), 2);
  EXPECT_EQ(popup->actions().at(0)->text(), QStringLiteral("导出…"));
  popup->actions().at(0)->trigger();
  popup->actions().at(1)->trigger();
  popup->close();
  // Rebuilding row 1 gives the ID of the first preset, because a row's ID depends only on its
  // byte.
  const std::string first = row(1, "").id.description();
  EXPECT_EQ(reported, (std::vector<std::string>{"save", "load " + row(2, "").id.description(),
                                                "export " + first, "delete " + first}));

  // Turning off loading disables the load buttons but leaves the menu enabled, so export and
  // delete stay reachable.
  presentation.canLoad = false;
  view->setPresentation(presentation);
  EXPECT_FALSE(find(view, "preset.load.清晨")->isEnabled());
  EXPECT_TRUE(menu->isEnabled());
}

TEST(PresetLibraryViewTest, TheMenusSymbolsFollowTheAppearanceWhileItIsOpen) {
  // Opens the menu in one appearance and renders it in the other, in both directions. The symbols
  // must follow a change made while the menu is open.
  for (const auto& [opened, switched] : {std::pair{Appearance::light, Appearance::dark},
                                         std::pair{Appearance::dark, Appearance::light}}) {
    SCOPED_TRACE(static_cast<int>(switched));
    Stage stage(760);
    stage.setAppearance(opened);
    auto* view = stage.add(new PresetLibraryView);
    view->setPresentation(library({row(1, "夜间")}));
    stage.layOut();
    auto* more = find<QToolButton>(view, "preset.menu.夜间");
    click(more);
    auto* menu = more->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    const QImage image = render(menu, switched);
    for (QAction* item : menu->actions()) {
      EXPECT_GE(menuMarkContrast(menu, item, image), 3.0) << item->text().toStdString();
    }
    menu->close();
  }
  // Leaves the application in the light look for the tests that follow.
  installApplicationLook(Appearance::light);
}

// An error banner is named "banner.error", and a success banner is named "banner.success".
// Switching kinds leaves no label of the old kind behind.
TEST(BannerViewTest, NamesItsKindAndDismissesOncePerClick) {
  Stage stage(640);
  auto* banner = stage.add(new BannerView);
  banner->setBanner("写入失败：键盘没有回应", true);
  stage.layOut();
  EXPECT_NE(find(banner, "banner.error"), nullptr);
  int dismissed = 0;
  QObject::connect(banner, &BannerView::dismissRequested, [&] { ++dismissed; });
  click(find(banner, "banner.dismiss"));
  EXPECT_EQ(dismissed, 1);
  banner->setBanner("已写入配置 1", false);
  EXPECT_NE(find(banner, "banner.success"), nullptr);
  EXPECT_EQ(findAll(banner, "banner.error").size(), 0);
}

// A message with no break point must stay on one line within a 640-wide stage. The banner has
// padding of 20 on the left and right, and 8 above and below.
TEST(BannerViewTest, IsOneFilledLinePaddedTwentyAcrossAndEightAboveAndBelow) {
  // A file's name of one word without a place to break it.
  std::string name = "Aurora";
  // The name is 6 + 16 × 13 = 214 characters with no space, far wider than the window.
  for (int index = 0; index < 16; ++index) name += "BorealisNight";
  const std::string message = "已导入预设「" + name + "」";
  const int width = 640;
  Stage stage(width, 0);
  auto* banner = stage.add(new BannerView);
  for (const bool isError : {false, true}) {
    SCOPED_TRACE(isError ? "error" : "success");
    banner->setBanner(message, isError);
    stage.layOut();
    QWidget* label = find(banner, isError ? "banner.error" : "banner.success");
    QWidget* dismiss = find(banner, "banner.dismiss");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(banner->width(), width);
    EXPECT_EQ(label->x(), 20);
    EXPECT_EQ(banner->width() - (dismiss->x() + dismiss->width()), 20);
    // The height is the taller of the label and the button, plus 8 above and 8 below.
    EXPECT_EQ(banner->height(), std::max(label->height(), dismiss->height()) + 16);

    // One line that ends in an ellipsis; the whole message in the tooltip
    // and for assistive technology; no width asked for beyond the window's.
    auto* line = label->findChild<QLabel*>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().endsWith(QStringLiteral("…"))) << line->text().toStdString();
    // A height equal to the size hint's means the text was cut to one line rather than wrapped.
    EXPECT_EQ(line->height(), line->sizeHint().height());
    EXPECT_EQ(label->accessibleName(), QString::fromStdString(message));
    EXPECT_TRUE(line->toolTip().contains(QString::fromStdString(message)))
        << line->toolTip().toStdString();
    // The stage's minimum width stays below the window's, so the long text asks for no extra room.
    EXPECT_LT(stage.minimumSizeHint().width(), width);

    // Filled to its corners, in the warning or success tint of each look.
    for (const Appearance look : {Appearance::light, Appearance::dark}) {
      const QImage image = render(&stage, look);
      const QColor fill = qColor(isError ? Theme::warningSoft : Theme::successSoft, look);
      // All four corners must carry the tint. This shows the fill reaches the banner's edges, with
      // no rounding or margin.
      for (const QPoint corner :
           {QPoint(0, 0), QPoint(width - 1, 0), QPoint(0, banner->height() - 1),
            QPoint(width - 1, banner->height() - 1)}) {
        const QPoint at = banner->mapTo(&stage, corner);
        EXPECT_TRUE(near(pixel(image, at.x(), at.y()), fill))
            << pixel(image, at.x(), at.y()).name().toStdString() << " at " << at.x() << ","
            << at.y();
      }
    }
  }
}

}  // namespace
}  // namespace orvane
