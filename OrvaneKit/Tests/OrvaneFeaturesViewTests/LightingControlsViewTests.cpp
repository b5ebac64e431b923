/*
 * Tests the lighting controls EffectGrid, ColorChooser, SpeedSlider and BrightnessPicker in
 * isolation. Each control is placed on a Stage of a given width, laid out, then clicked or
 * pressed. Results are checked through object names, geometry, accessibility text and signals
 * caught by QSignalSpy. Each control only reports input by a signal: the shown selection changes
 * only when the owner calls setOptions, setState or setValue. A disabled control reports nothing.
 */
#include <cstdlib>
#include <map>

#include <QAbstractButton>
#include <QColorDialog>
#include <QSignalSpy>
#include <QSlider>

#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "OrvaneFeatures/DesignSystem/EffectOption.hpp"
#include "OrvaneFeatures/DesignSystem/Views/BrightnessPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ColorChooser.hpp"
#include "OrvaneFeatures/DesignSystem/Views/EffectGrid.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SpeedSlider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;

// Builds count options with codes 0..count-1, cycling through rgbEffectsV2 for names and symbols;
// e.g. options(11, 3) gives codes 0..10 with only code 3 selected, and names repeat once count
// exceeds the effect list.
std::vector<EffectOption> options(std::size_t count, std::uint8_t selected) {
  std::vector<EffectOption> result;
  const auto& effects = LightingEffect::rgbEffectsV2();
  for (std::size_t index = 0; index < count; ++index) {
    const auto& effect = effects[index % effects.size()];
    const auto code = static_cast<std::uint8_t>(index);
    result.push_back(
        {code, effect.name, EffectOption::symbolFor(effect.englishName), code == selected});
  }
  return result;
}

// --- EffectGrid -------------------------------------------------------------

TEST(EffectGrid, ElevenOptionsInSixColumnsMakeTwoRows) {
  Stage stage(600);
  // Six columns across 600 pixels; tiles are named config.effect.<code>.
  auto* grid = stage.add(new EffectGrid(6, false, "config.effect"));
  grid->setOptions(options(11, 3));
  stage.layOut();
  std::vector<int> rows;
  std::map<int, int> perRow;
  for (int code = 0; code < 11; ++code) {
    auto* tile = find<QAbstractButton>(grid, QStringLiteral("config.effect.%1").arg(code));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->height(), 62);
    // Tiles are grouped by their top edge, so the map's size is the number of rows.
    ++perRow[tile->geometry().top()];
  }
  ASSERT_EQ(perRow.size(), 2u);
  EXPECT_EQ(perRow.begin()->second, 6);
  // 11 tiles in 6 columns: 6 on the first row and 5 on the second.
  EXPECT_EQ(perRow.rbegin()->second, 5);
  // Equal columns 8 apart.
  auto* first = find<QAbstractButton>(grid, QStringLiteral("config.effect.0"));
  auto* second = find<QAbstractButton>(grid, QStringLiteral("config.effect.1"));
  // right() is inclusive, hence the -1 to get the gap between tiles.
  EXPECT_EQ(second->geometry().left() - first->geometry().right() - 1, 8);
  EXPECT_NEAR(first->width(), second->width(), 1);
}

TEST(EffectGrid, CompactTilesAreSmallerAndCloser) {
  Stage stage(320);
  auto* grid = stage.add(new EffectGrid(4, true, "menubar.effect"));
  grid->setOptions(options(5, 0));
  stage.layOut();
  auto* first = find<QAbstractButton>(grid, QStringLiteral("menubar.effect.0"));
  auto* second = find<QAbstractButton>(grid, QStringLiteral("menubar.effect.1"));
  auto* below = find<QAbstractButton>(grid, QStringLiteral("menubar.effect.4"));
  // Compact tiles are 48 high against 62, 6 apart across and down; with four columns, code 4 wraps
  // to the second row.
  EXPECT_EQ(first->height(), 48);
  EXPECT_EQ(second->geometry().left() - first->geometry().right() - 1, 6);
  EXPECT_EQ(below->geometry().top() - first->geometry().bottom() - 1, 6);
}

TEST(EffectGrid, AnEmptyGridShowsNothing) {
  EffectGrid grid(6, false, "config.effect");
  grid.setOptions({});
  EXPECT_TRUE(grid.findChildren<QAbstractButton*>().isEmpty());
}

TEST(EffectGrid, ClicksReportTheCodeAndNeverChangeTheSelection) {
  Stage stage(600);
  auto* grid = stage.add(new EffectGrid(6, false, "config.effect"));
  QSignalSpy selected(grid, &EffectGrid::effectSelected);
  grid->setOptions(options(6, 2));
  stage.layOut();
  EXPECT_EQ(selected.count(), 0) << "showing options is not a choice";

  auto* tile = find<QAbstractButton>(grid, QStringLiteral("config.effect.4"));
  click(tile);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.takeFirst().at(0).value<std::uint8_t>(), 4);
  // The clicked tile stays unchecked; only setOptions moves the check.
  EXPECT_FALSE(tile->isChecked()) << "the owner decides";
  EXPECT_TRUE(tile->accessibleDescription().isEmpty());

  auto* current = find<QAbstractButton>(grid, QStringLiteral("config.effect.2"));
  EXPECT_TRUE(current->isChecked());
  EXPECT_EQ(current->accessibleDescription(), QStringLiteral("已选中"));
  EXPECT_EQ(current->accessibleName(), QString::fromStdString(options(6, 2)[2].name));
  click(current);
  // Clicking the already selected tile emits again instead of being ignored.
  ASSERT_EQ(selected.count(), 1) << "the selected tile reports again";
  EXPECT_EQ(selected.takeFirst().at(0).value<std::uint8_t>(), 2);
  EXPECT_TRUE(current->isChecked());

  // New state updates the same tiles in place.
  grid->setOptions(options(6, 4));
  // Same pointer: setOptions with the same codes reuses the existing buttons.
  EXPECT_EQ(find<QAbstractButton>(grid, QStringLiteral("config.effect.4")), tile);
  EXPECT_TRUE(tile->isChecked());
  EXPECT_FALSE(current->isChecked());
  // Changing the selection through setOptions emits no effectSelected.
  EXPECT_EQ(selected.count(), 0);
}

TEST(EffectGrid, DisabledIgnoresClicks) {
  Stage stage(600);
  auto* grid = stage.add(new EffectGrid(6, false, "config.effect"));
  grid->setOptions(options(3, 0));
  grid->setEnabled(false);
  stage.layOut();
  QSignalSpy selected(grid, &EffectGrid::effectSelected);
  click(find(grid, QStringLiteral("config.effect.1")));
  EXPECT_EQ(selected.count(), 0);
}

TEST(EffectGrid, UnknownEffectOptionGetsItsFallbackTile) {
  // The editor adds a selected "0x2A" option for a code the model does not list.
  EffectGrid grid(6, false, "config.effect");
  // An unlisted code still gets a tile named by its code, with the option's name as its accessible
  // name.
  grid.setOptions({{42, "0x2A", "questionmark", true}});
  auto* tile = find<QAbstractButton>(&grid, QStringLiteral("config.effect.42"));
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->accessibleName(), QStringLiteral("0x2A"));
}

// --- ColorChooser -----------------------------------------------------------

TEST(ColorChooser, IdentifiersForEveryPart) {
  ColorChooser withPicker(true, "config.color");
  // Every named child: the picker, random, summary and ten swatches named by their hex colour.
  EXPECT_EQ(objectNames(&withPicker),
            (QStringList{"config.color.picker", "config.color.random", "config.color.summary",
                         "config.color.swatch.0099FF", "config.color.swatch.00D70F",
                         "config.color.swatch.3153FF", "config.color.swatch.5E01D2",
                         "config.color.swatch.EE00F1", "config.color.swatch.FF0000",
                         "config.color.swatch.FF008A", "config.color.swatch.FF7200",
                         "config.color.swatch.FFF005", "config.color.swatch.FFFFFF"}));
  ColorChooser withoutPicker(false, "menubar.color");
  // Without the picker, no picker widget exists at all; it is not merely hidden.
  EXPECT_TRUE(findAll(&withoutPicker, QStringLiteral("menubar.color.picker")).isEmpty());
  EXPECT_EQ(find(&withoutPicker, QStringLiteral("menubar.color.swatch.FF0000"))->toolTip(),
            QStringLiteral("#FF0000"));
  EXPECT_EQ(find(&withoutPicker, QStringLiteral("menubar.color.random"))->accessibleName(),
            QStringLiteral("随机颜色"));
}

TEST(ColorChooser, RandomColourRingsOnlyTheRandomSwatch) {
  ColorChooser chooser(true, "config.color");
  chooser.setState(LEDColor{0xFF, 0x00, 0x00}, true);
  EXPECT_TRUE(find<QAbstractButton>(&chooser, QStringLiteral("config.color.random"))->isChecked());
  EXPECT_EQ(find(&chooser, QStringLiteral("config.color.random"))->accessibleDescription(),
            QStringLiteral("已选中"));
  EXPECT_FALSE(
      find<QAbstractButton>(&chooser, QStringLiteral("config.color.swatch.FF0000"))->isChecked())
      << "not even the swatch equal to the colour";
  EXPECT_EQ(find<QLabel>(&chooser, QStringLiteral("config.color.summary"))->text(),
            QStringLiteral("随机颜色"));

  chooser.setState(LEDColor{0xFF, 0x00, 0x00}, false);
  EXPECT_FALSE(find<QAbstractButton>(&chooser, QStringLiteral("config.color.random"))->isChecked());
  EXPECT_TRUE(
      find<QAbstractButton>(&chooser, QStringLiteral("config.color.swatch.FF0000"))->isChecked());
  EXPECT_EQ(find<QLabel>(&chooser, QStringLiteral("config.color.summary"))->text(),
            QStringLiteral("固定颜色 #FF0000"));

  // A colour matching no swatch leaves every button unchecked, random included, while the summary
  // still shows its hex.
  chooser.setState(LEDColor{0x12, 0x34, 0x56}, false);
  for (auto* swatch : chooser.findChildren<QAbstractButton*>()) {
    EXPECT_FALSE(swatch->isChecked()) << swatch->objectName().toStdString();
  }
  EXPECT_EQ(find<QLabel>(&chooser, QStringLiteral("config.color.summary"))->text(),
            QStringLiteral("固定颜色 #123456"));
}

TEST(ColorChooser, InRandomModeTheWellShowsTheFixedColourAsASample) {
  // A keyboard in random mode commonly keeps white as its fixed colour.
  Stage stage(520);
  auto* chooser = stage.add(new ColorChooser(true, "config.color"));
  chooser->setState(LEDColor{0xFF, 0xFF, 0xFF}, true);
  stage.layOut();
  QWidget* well = find(chooser, QStringLiteral("config.color.picker"));
  ASSERT_NE(well, nullptr);
  // The well's origin in stage coordinates indexes the rendered image.
  const QPoint origin = well->mapTo(&stage, QPoint(0, 0));
  for (const auto look : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(static_cast<int>(look));
    const QImage image = render(&stage, look);
    const QColor sample =
        pixel(image, origin.x() + well->width() / 2.0, origin.y() + well->height() / 2.0);
    // Two pixels inside the well's left edge lies on its bezel, not the sample.
    const QColor bezel = pixel(image, origin.x() + 2, origin.y() + well->height() / 2.0);
    EXPECT_TRUE(near(sample, QColor(Qt::white))) << sample.name().toStdString();
    EXPECT_TRUE(near(bezel, qColor(Theme::neutralFill, look), 6)) << bezel.name().toStdString();
    EXPECT_GT(std::abs(sample.lightness() - bezel.lightness()), 12)
        << "a white sample must not read as an empty box";
  }
  writeScreenshots(&stage, QStringLiteral("lighting-controls-random"));
}

TEST(ColorChooser, ClicksReportChoicesWithoutChangingTheShownState) {
  Stage stage(500);
  auto* chooser = stage.add(new ColorChooser(false, "menubar.color"));
  chooser->setState(LEDColor{0xFF, 0xFF, 0xFF}, false);
  stage.layOut();
  QSignalSpy colors(chooser, &ColorChooser::colorChosen);
  QSignalSpy random(chooser, &ColorChooser::randomChosen);

  click(find(chooser, QStringLiteral("menubar.color.swatch.FF7200")));
  ASSERT_EQ(colors.count(), 1);
  // The chosen colour is reported, but the white swatch stays checked until the owner calls
  // setState.
  EXPECT_EQ(colors.takeFirst().at(0).value<LEDColor>(), (LEDColor{0xFF, 0x72, 0x00}));
  EXPECT_TRUE(
      find<QAbstractButton>(chooser, QStringLiteral("menubar.color.swatch.FFFFFF"))->isChecked());

  click(find(chooser, QStringLiteral("menubar.color.swatch.FFFFFF")));
  EXPECT_EQ(colors.count(), 1) << "the current colour reports again";

  click(find(chooser, QStringLiteral("menubar.color.random")));
  ASSERT_EQ(random.count(), 1);
  EXPECT_TRUE(random.takeFirst().at(0).toBool());
  // Random is now on, and clicking random again still reports true.
  chooser->setState(LEDColor{0xFF, 0xFF, 0xFF}, true);
  click(find(chooser, QStringLiteral("menubar.color.random")));
  ASSERT_EQ(random.count(), 1) << "also when random colour is already on";
  EXPECT_TRUE(random.takeFirst().at(0).toBool());

  // Disabled: neither a swatch nor random reports.
  chooser->setEnabled(false);
  click(find(chooser, QStringLiteral("menubar.color.swatch.FF0000")));
  click(find(chooser, QStringLiteral("menubar.color.random")));
  EXPECT_EQ(colors.count(), 1);
  EXPECT_EQ(random.count(), 0);
}

TEST(ColorChooser, SwatchesAreLargerAndFurtherApartBesideThePicker) {
  struct Case {
    bool showsPicker;
    int pitch;  // centre to centre: diameter + spacing
  };
  // With the picker, 22-pixel swatches 8 apart put centres 30 apart; without it, 18 and 6 give 24.
  for (const auto& [showsPicker, pitch] : std::vector<Case>{{true, 22 + 8}, {false, 18 + 6}}) {
    Stage stage(600);
    auto* chooser = stage.add(new ColorChooser(showsPicker, "c"));
    stage.layOut();
    const auto first = find(chooser, QStringLiteral("c.swatch.FF0000"))->geometry().center();
    const auto second = find(chooser, QStringLiteral("c.swatch.FF7200"))->geometry().center();
    EXPECT_EQ(second.x() - first.x(), pitch) << showsPicker;
    EXPECT_EQ(second.y(), first.y());
  }
}

TEST(ColorChooser, PickerOpensADialogWithoutOpacityAndReportsThePick) {
  Stage stage(600);
  auto* chooser = stage.add(new ColorChooser(true, "config.color"));
  chooser->setState(LEDColor{0x00, 0x99, 0xFF}, true);
  stage.layOut();
  QSignalSpy colors(chooser, &ColorChooser::colorChosen);
  click(find(chooser, QStringLiteral("config.color.picker")));
  // The dialog is reached through openDialog() and driven directly.
  auto* dialog = chooser->openDialog();
  ASSERT_NE(dialog, nullptr) << "opened without a nested event loop";
  EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
  EXPECT_EQ(dialog->currentColor(), QColor(0x00, 0x99, 0xFF))
      << "shows the fixed colour also under random colour";
  dialog->setCurrentColor(QColor::fromRgbF(0.5f, 0.25f, 1.0f));
  dialog->accept();
  ASSERT_EQ(colors.count(), 1);
  // The fractions 0.5, 0.25 and 1.0 of full scale come out as 128, 64 and 255.
  EXPECT_EQ(colors.takeFirst().at(0).value<LEDColor>(), (LEDColor{128, 64, 255}));
}

// --- SpeedSlider ------------------------------------------------------------

TEST(SpeedSlider, ShowsTheValueAndReportsPositionsItDoesNotKeep) {
  Stage stage(300);
  auto* speed = stage.add(new SpeedSlider("config.speed"));
  QSignalSpy chosen(speed, &SpeedSlider::speedChosen);
  speed->setValue(2);
  stage.layOut();
  auto* slider = find<QSlider>(speed, QStringLiteral("config.speed"));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value(), 2);
  EXPECT_EQ(slider->minimum(), 0);
  // Five speed levels, 0 to 4.
  EXPECT_EQ(slider->maximum(), 4);
  EXPECT_EQ(chosen.count(), 0) << "showing a value is not a choice";

  // A press at the hare end: 4 is reported; the owner ignores it, so 2 stays.
  clickAt(slider, QPoint(slider->width() - 2, slider->height() / 2));
  ASSERT_GE(chosen.count(), 1);
  // A click may emit more than once, so only the last value is checked.
  EXPECT_EQ(chosen.last().at(0).toInt(), 4);
  EXPECT_EQ(slider->value(), 2);

  // An owner that takes the value shows it.
  chosen.clear();
  // An owner that echoes each choice back through setValue, so the slider now moves.
  QObject::connect(speed, &SpeedSlider::speedChosen, speed,
                   [speed](int level) { speed->setValue(level); });
  clickAt(slider, QPoint(2, slider->height() / 2));
  ASSERT_GE(chosen.count(), 1);
  EXPECT_EQ(chosen.last().at(0).toInt(), 0);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(speed->value(), 0);

  chosen.clear();
  slider->setFocus();
  // The right arrow from 0 reports 1, exactly once.
  pressKey(slider, Qt::Key_Right);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.last().at(0).toInt(), 1);
}

TEST(SpeedSlider, DisabledIgnoresInput) {
  Stage stage(300);
  auto* speed = stage.add(new SpeedSlider("menubar.speed"));
  speed->setValue(1);
  speed->setEnabled(false);
  stage.layOut();
  QSignalSpy chosen(speed, &SpeedSlider::speedChosen);
  auto* slider = find<QSlider>(speed, QStringLiteral("menubar.speed"));
  clickAt(slider, QPoint(slider->width() - 2, slider->height() / 2));
  EXPECT_EQ(chosen.count(), 0);
  // Disabled: the value set before stays 1 and nothing is reported.
  EXPECT_EQ(slider->value(), 1);
}

// --- BrightnessPicker -------------------------------------------------------

TEST(BrightnessPicker, SegmentsAreTheBrightnessNames) {
  Stage stage(400);
  auto* picker = stage.add(new BrightnessPicker("config.brightness"));
  QSignalSpy chosen(picker, &BrightnessPicker::brightnessChosen);
  // setValue(2) checks the third segment without emitting.
  picker->setValue(2);
  stage.layOut();
  EXPECT_EQ(find(&stage, QStringLiteral("config.brightness")), picker);
  EXPECT_EQ(picker->accessibleName(), QStringLiteral("亮度"));
  ASSERT_EQ(picker->count(), 5);
  QStringList names;
  for (int index = 0; index < picker->count(); ++index) names << picker->segment(index)->text();
  EXPECT_EQ(names, (QStringList{"灭", "低", "中", "高", "全亮"}));
  EXPECT_TRUE(picker->segment(2)->isChecked());
  EXPECT_EQ(picker->segment(2)->accessibleDescription(), QStringLiteral("已选中"));
  // The picker's own description names the current level.
  EXPECT_EQ(picker->accessibleDescription(), QStringLiteral("中"));
  EXPECT_EQ(chosen.count(), 0);

  click(picker->segment(4));
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 4);
  EXPECT_TRUE(picker->segment(2)->isChecked()) << "until the owner sets 4";
  EXPECT_FALSE(picker->segment(4)->isChecked());
  picker->setValue(4);
  EXPECT_TRUE(picker->segment(4)->isChecked());

  // Segments share the width equally.
  EXPECT_NEAR(picker->segment(0)->width(), picker->segment(4)->width(), 1);

  // 9 is outside 0..4, so no segment is checked.
  picker->setValue(9);
  for (int index = 0; index < picker->count(); ++index)
    EXPECT_FALSE(picker->segment(index)->isChecked());

  picker->setEnabled(false);
  // Disabled: a click on a segment reports nothing.
  click(picker->segment(1));
  EXPECT_EQ(chosen.count(), 0);
}

}  // namespace
}  // namespace orvane
