// Writes every design-system component to build/screenshots/ in the light and
// the dark palette, for a person to look at.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>

#include <cmath>
#include <limits>

#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"
#include "OrvaneFeatures/DesignSystem/EffectOption.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/BrightnessPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ColorChooser.hpp"
#include "OrvaneFeatures/DesignSystem/Views/DetailRow.hpp"
#include "OrvaneFeatures/DesignSystem/Views/EffectGrid.hpp"
#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"
#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeycapGlyph.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LitKeyboard.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/RingGauge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SpeedSlider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/StatTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/StepIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ValueLabel.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;

// Builds a borderless horizontal strip from the given widgets. Adding each widget to the layout
// reparents it to the returned container, so the caller owns only the container, until it is put
// into a layout of its own. With `stretch` set, a trailing stretch of factor 1 takes all spare
// width, which keeps the widgets packed at their natural sizes on the left instead of spreading
// them across the row.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 10, bool stretch = true) {
  auto* container = new QWidget;
  auto* layout = new QHBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (auto* widget : widgets) layout->addWidget(widget);
  if (stretch) layout->addStretch(1);
  return container;
}

// Returns a parentless label in the caption style and secondary colour. It belongs to whatever
// layout or container it is added to, so every call site must place it somewhere.
ThemeLabel* caption(const char* text) {
  return new ThemeLabel(QString::fromUtf8(text), TextStyle::caption, ViewColor::secondary());
}

// Turns lighting effects into grid options, with the symbol looked up from each effect's English
// name. An option is selected when its raw value equals `selected`, so passing 10 marks whichever
// effect has raw value 10. No option is marked when no effect matches, and every option is marked
// when several share that value.
std::vector<EffectOption> options(const std::vector<LightingEffect>& effects,
                                  std::uint8_t selected) {
  std::vector<EffectOption> result;
  for (const auto& effect : effects) {
    result.push_back({effect.rawValue, effect.name, EffectOption::symbolFor(effect.englishName),
                      effect.rawValue == selected});
  }
  return result;
}

// Lists every named symbol three to a row. Each symbol is drawn twice, once in the primary colour
// and once in the accent, so one sheet shows both tints side by side.
TEST(Screenshots, Symbols) {
  Stage stage(860);
  auto* sheet = stage.add(new QWidget);
  auto* grid = new QGridLayout(sheet);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  // The names come from the icon set itself, so a symbol added there shows up here with no change
  // to this test.
  const auto names = SymbolIcon::names();
  for (int index = 0; index < names.size(); ++index) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolView(names[index].toStdString(), 20, ViewColor::primary()));
    row->addWidget(new SymbolView(names[index].toStdString(), 20, Theme::accent));
    auto* label = new ThemeLabel(names[index], TextStyle::caption2, ViewColor::secondary());
    row->addWidget(label, 1);
    // Index to cell: with three columns, index 7 goes to row 7 / 3 = 2, column 7 % 3 = 1.
    grid->addWidget(cell, index / 3, index % 3);
  }
  // An unregistered name is drawn on purpose, so the sheet shows what a view renders when it is
  // given a name it does not know.
  auto* unknown = new QWidget;
  auto* row = new QHBoxLayout(unknown);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new SymbolView("no.such.symbol", 20, ViewColor::secondary()));
  row->addWidget(
      new ThemeLabel(QStringLiteral("(unknown name)"), TextStyle::caption2, ViewColor::secondary()),
      1);
  // `names.size() / 3 + 1` is always at least one row past the last symbol row. With 10 names the
  // symbols fill rows 0 to 3 and this goes on row 4. With 9 names they fill rows 0 to 2 and this
  // still lands on row 4.
  grid->addWidget(unknown, static_cast<int>(names.size()) / 3 + 1, 0);
  writeScreenshots(&stage, QStringLiteral("design-symbols"));
}

// Only the glyphs, at size 44 and twelve to a row (index / 12, index % 12), so the finer strokes
// can be inspected without labels in the way.
TEST(Screenshots, SymbolsLarge) {
  Stage stage(700);
  auto* sheet = stage.add(new QWidget);
  auto* grid = new QGridLayout(sheet);
  grid->setSpacing(14);
  const auto names = SymbolIcon::names();
  for (int index = 0; index < names.size(); ++index) {
    grid->addWidget(new SymbolView(names[index].toStdString(), 44, ViewColor::primary()),
                    index / 12, index % 12);
  }
  writeScreenshots(&stage, QStringLiteral("design-symbols-large"));
}

// Covers a card with a subtitle and an accessory badge, a card with neither, grouped detail rows
// with and without identifiers and secondary text, and a flush background.
TEST(Screenshots, CardsAndRows) {
  Stage stage(560);
  auto* card = stage.add(new Card("灯效", std::string("「自定义」使用键盘内保存的逐键颜色")));
  card->setAccessory(new Badge("已修改", BadgeTone::warning));
  card->addBody(new ThemeLabel(
      QStringLiteral("卡片内容：A card body in the body style, 正文文字。"), TextStyle::body));
  auto* plain = stage.add(new Card("按键事件"));
  plain->addBody(caption("没有副标题，也没有附件。"));

  stage.add(new ThemeLabel(QStringLiteral("设备"), TextStyle::headline));
  auto* rows = stage.add(new GroupedRows);
  rows->addRow(new DetailRow("型号", "QV TAROK 75", std::string("info.model")));
  rows->addRow(new DetailRow("VID / PID", "0x046A / 0x01E2", std::string("info.vidpid"),
                             std::string("厂商 046A 产品 01E2")));
  rows->addRow(new DetailRow("连接", "有线 USB · 位置 03100000"));
  // The value text is long enough that it cannot fit on one line in a 560-wide stage, so the sheet
  // shows how the value column handles overflow.
  rows->addRow(new DetailRow(
      "固件说明",
      "这是一段很长的说明文字，用来检查数值一栏在较窄的宽度下能否正确换行，而不是被截断。"));
  auto* flush = stage.add(new CardBackground(10));
  flush->addContent(new ThemeLabel(
      QStringLiteral("CardBackground without padding: flush with the edges"), TextStyle::caption));
  writeScreenshots(&stage, QStringLiteral("design-cards"));
}

TEST(Screenshots, BadgesAndNotes) {
  Stage stage(560);
  // All badge tones in one tight strip with spacing 6. Some badges have a leading symbol and some
  // do not, so both layouts appear next to each other.
  stage.add(row({new Badge("已连接", BadgeTone::success, std::string("circle.fill")),
                 new Badge("已断开", BadgeTone::warning, std::string("cable.connector.slash")),
                 new Badge("有线 USB", BadgeTone::neutral, std::string("cable.connector")),
                 new Badge("实验", BadgeTone::warning), new Badge("新", BadgeTone::accent),
                 new Badge("信息", BadgeTone::info, std::string("info.circle"))},
                6));
  // The three note tones. The accent note is the only one given its own symbol, and its text is
  // long enough to wrap.
  stage.add(new Note(NoteTone::warning,
                     "刷新失败：键盘没有响应（超时 2 秒）。请重新插拔 USB 线后再试。"));
  stage.add(new Note(NoteTone::info, "2.4G / 蓝牙下只读取接收器的基础信息。"));
  stage.add(new Note(
      NoteTone::accent,
      "自定义固件是实验功能：写入前请确认型号与原厂镜像一致，出现问题时可以随时恢复原厂固件。",
      std::string("flask")));
  writeScreenshots(&stage, QStringLiteral("design-badges-notes"));
}

// One row per control size, each holding every button style. One prominent button carries a
// trailing chevron and one bordered button a leading symbol, so symbol placement is checked at
// every size.
TEST(Screenshots, Buttons) {
  Stage stage(720);
  for (const auto size :
       {ThemeButton::Size::small, ThemeButton::Size::regular, ThemeButton::Size::large}) {
    auto* prominent = new ThemeButton("写入键盘", ThemeButton::Style::prominent);
    prominent->setControlSize(size);
    auto* next = new ThemeButton("前往升级", ThemeButton::Style::prominent);
    next->setSymbol(std::string("chevron.right"), true);
    next->setControlSize(size);
    auto* bordered = new ThemeButton("放弃修改", ThemeButton::Style::bordered);
    bordered->setControlSize(size);
    auto* refresh = new ThemeButton("刷新", ThemeButton::Style::bordered);
    refresh->setSymbol(std::string("arrow.clockwise"));
    refresh->setControlSize(size);
    auto* destructive = new ThemeButton("删除", ThemeButton::Style::destructive);
    destructive->setControlSize(size);
    auto* link = new ThemeButton("在「灯光与配置档」中切换", ThemeButton::Style::link);
    link->setControlSize(size);
    stage.add(row({prominent, next, bordered, refresh, destructive, link}));
  }
  // A disabled row follows, with a symbol on the bordered button, so the dimmed look of both the
  // label and the symbol is captured.
  auto* disabledProminent = new ThemeButton("写入键盘", ThemeButton::Style::prominent);
  disabledProminent->setEnabled(false);
  auto* disabledBordered = new ThemeButton("导出", ThemeButton::Style::bordered);
  disabledBordered->setSymbol(std::string("square.and.arrow.up"));
  disabledBordered->setEnabled(false);
  stage.add(row({disabledProminent, disabledBordered, caption("disabled")}));
  writeScreenshots(&stage, QStringLiteral("design-buttons"));
}

TEST(Screenshots, TilesAndGauges) {
  Stage stage(760);
  // The braces only limit the scope of `layout`. The battery block is finished inside them and
  // handed to the first stat tile below.
  auto* battery = new QWidget;
  {
    auto* layout = new QHBoxLayout(battery);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* ring = new RingGauge(0.57, Theme::success, 4);
    ring->setFixedSize(40, 40);
    layout->addWidget(ring);
    auto* percent = new ValueLabel("57", " %");
    percent->setValueStyle(TextStyle::title, QFont::Bold);
    layout->addWidget(percent);
    layout->addStretch(1);
  }
  auto* charging = new SymbolLabel("正在充电", "bolt.fill", TextStyle::caption, Theme::success);
  auto* tiles = new QWidget;
  auto* grid = new QHBoxLayout(tiles);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(12);
  grid->addWidget(new StatTile("电量", "battery.100percent.bolt", battery, charging));
  grid->addWidget(new StatTile("配置档", "square.stack.3d.down.right",
                               new ValueLabel("配置 1", " / 3"),
                               StatTile::footerLabel("在「灯光与配置档」中切换")));
  grid->addWidget(new StatTile("灯效", "lightbulb.led", StatTile::valueLabel("霓虹"),
                               StatTile::footerLabel("随机颜色 · 亮度 中 · 速度 5 / 5")));
  grid->addWidget(new StatTile("休眠", "moon.zzz", StatTile::valueLabel("10 分钟"),
                               StatTile::footerLabel("深度休眠 30 分钟")));
  stage.add(tiles);

  auto* gauges = new QWidget;
  auto* gaugeRow = new QHBoxLayout(gauges);
  gaugeRow->setContentsMargins(0, 0, 0, 0);
  gaugeRow->setSpacing(16);
  // The fractions go deliberately past the ends: -0.5 and 1.7 are outside 0..1, and NaN is not a
  // number at all. This puts the gauge's handling of out-of-range input on the sheet next to
  // ordinary values.
  for (const double fraction :
       {-0.5, 0.19, 0.25, 0.57, 1.7, std::numeric_limits<double>::quiet_NaN()}) {
    // Colour and label are computed from each fraction. For 0.19 it is danger, because 0.19 < 0.2,
    // and the label is "19". For -0.5 it is danger with "-50". For 1.7 it is success with "170".
    // NaN compares false with 0.2, so it gets success, and it gets no label because rounding NaN
    // to an integer has no defined result.
    auto* gauge = new RingGauge(
        fraction, fraction < 0.2 ? Theme::danger : Theme::success, 4,
        std::isnan(fraction) ? std::optional<std::string>()
                             : std::to_string(static_cast<int>(std::lround(fraction * 100))));
    gauge->setFixedSize(38, 38);
    gaugeRow->addWidget(gauge);
  }
  // A gap separates the gauges from the icon tiles, which are shown at four sizes and with three
  // colour pairings.
  gaugeRow->addSpacing(12);
  gaugeRow->addWidget(new IconTile("arrow.down.circle.fill", Theme::accent, Theme::accentSoft, 36));
  gaugeRow->addWidget(new IconTile("cable.connector", Theme::accent, Theme::accentSoft, 34));
  gaugeRow->addWidget(new IconTile("keyboard", ViewColor::white(), Theme::brand, 40));
  gaugeRow->addWidget(new IconTile("gearshape", ViewColor::secondary(), Theme::neutralFill, 28));
  gaugeRow->addStretch(1);
  stage.add(gauges);
  writeScreenshots(&stage, QStringLiteral("design-tiles-gauges"));
}

TEST(Screenshots, StepsAndGlyphs) {
  Stage stage(620);
  const std::vector<std::string> steps{"下载固件", "确认", "刷写", "校验"};
  // Current steps 0, 2 and 4 are used with four steps. Four is one past the last index, and the
  // empty list after it covers the case with no steps at all.
  for (const std::int64_t current : {0, 2, 4}) stage.add(new StepIndicator(steps, current));
  stage.add(new StepIndicator({}, 0));

  auto* glyphs = new QWidget;
  auto* layout = new QHBoxLayout(glyphs);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(14);
  // Filled and outline keycaps at 22 by 22, then a non-square 36 by 24 and a large 54 by 54, to
  // show how the glyph copes with aspect ratio and scale.
  for (const bool filled : {true, false}) {
    auto* glyph = new KeycapGlyph(filled);
    glyph->setFixedSize(22, 22);
    layout->addWidget(glyph);
  }
  auto* wide = new KeycapGlyph(true);
  wide->setFixedSize(36, 24);
  layout->addWidget(wide);
  auto* big = new KeycapGlyph(false);
  big->setFixedSize(54, 54);
  layout->addWidget(big);
  // On the brand gradient, as the sidebar and the panel header place it.
  struct GradientTile : QWidget {
    // Fixed at 36 pixels, so that drawing the 22-pixel glyph at (7, 7) leaves a 7-pixel margin on
    // every side: 7 + 22 + 7 = 36.
    GradientTile() { setFixedSize(36, 36); }
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      // The rounded tile is filled first, so that the white glyph drawn afterwards sits on top of
      // the gradient.
      painter.setBrush(brandGradient(QRectF(rect())));
      painter.drawRoundedRect(QRectF(rect()), 9, 9);
      KeycapGlyph::draw(painter, QPointF(7, 7), 22, true, Qt::white);
    }
  };
  layout->addWidget(new GradientTile);
  layout->addStretch(1);
  stage.add(glyphs);
  writeScreenshots(&stage, QStringLiteral("design-steps-glyphs"));
}

// The lighting controls as laid out in the editor: a card with the effect grid in six columns,
// followed by a two-column form of captions and controls.
TEST(Screenshots, LightingControlsOfTheEditor) {
  Stage stage(720);
  auto* effects = stage.add(new Card("灯效", std::string("「自定义」使用键盘内保存的逐键颜色")));
  auto* dirty = new SymbolLabel("灯效已修改，尚未写入键盘", "circle.fill", TextStyle::caption,
                                Theme::warning);
  dirty->setSmallSymbol(true);
  effects->addBody(dirty);
  // The 10-pixel gap goes straight onto the body layout, between the modified notice and the grid.
  effects->bodyLayout()->addSpacing(10);
  auto* grid = new EffectGrid(6, false, "config.effect");
  // Raw value 10 is preselected, so the selected state appears in the grid.
  grid->setOptions(options(LightingEffect::rgbEffects(), 10));
  effects->addBody(grid);

  auto* parameters = stage.add(new CardBackground(14, 16));
  auto* form = new QGridLayout;
  form->setHorizontalSpacing(16);
  form->setVerticalSpacing(14);
  auto* brightness = new BrightnessPicker("config.brightness");
  brightness->setValue(2);
  brightness->setMaximumWidth(360);
  auto* speed = new SpeedSlider("config.speed");
  speed->setValue(3);
  speed->setMaximumWidth(320);
  auto* chooser = new ColorChooser(true, "config.color");
  chooser->setState(LEDColor{0x00, 0x99, 0xFF}, false);
  // Captions in column 0 and controls in column 1. Only column 1 stretches, so the captions keep
  // their natural width. The colour caption is top-aligned because the chooser is taller than one
  // line.
  form->addWidget(caption("亮度"), 0, 0, Qt::AlignVCenter);
  form->addWidget(brightness, 0, 1, Qt::AlignLeft);
  form->addWidget(caption("速度"), 1, 0, Qt::AlignVCenter);
  form->addWidget(
      row({speed, new ThemeLabel(QStringLiteral("4 / 5"), TextStyle::body, ViewColor::secondary())},
          12),
      1, 1);
  form->addWidget(caption("颜色"), 2, 0, Qt::AlignTop);
  form->addWidget(chooser, 2, 1, Qt::AlignLeft);
  form->setColumnStretch(1, 1);
  parameters->contentLayout()->addLayout(form);
  writeScreenshots(&stage, QStringLiteral("lighting-controls-editor"));
}

// The same controls at the narrow width of the menu-bar panel, with a four-column grid. They are
// shown first enabled and then disabled.
TEST(Screenshots, LightingControlsOfTheMenuBar) {
  Stage stage(340, 14, 12);
  auto* grid = stage.add(new EffectGrid(4, true, "menubar.effect"));
  grid->setOptions(options(LightingEffect::rgbEffectsV2(), 5));
  auto* brightness = stage.add(new BrightnessPicker("menubar.brightness"));
  brightness->setValue(4);
  auto* speed = stage.add(new SpeedSlider("menubar.speed"));
  speed->setValue(0);
  auto* chooser = stage.add(new ColorChooser(false, "menubar.color"));
  chooser->setState(LEDColor{0xFF, 0x72, 0x00}, true);
  stage.add(caption("Disabled:"));
  // The disabled controls still get a selection and values, so the sheet shows how a chosen item
  // looks when dimmed.
  auto* disabledGrid = stage.add(new EffectGrid(4, true, "menubar.effect.disabled"));
  disabledGrid->setOptions(options(LightingEffect::singleColorEffects(), 3));
  disabledGrid->setEnabled(false);
  auto* disabledChooser = stage.add(new ColorChooser(false, "menubar.color.disabled"));
  disabledChooser->setState(LEDColor{0xFF, 0xFF, 0xFF}, false);
  disabledChooser->setEnabled(false);
  auto* disabledPicker = stage.add(new BrightnessPicker("menubar.brightness.disabled"));
  disabledPicker->setValue(1);
  disabledPicker->setEnabled(false);
  writeScreenshots(&stage, QStringLiteral("lighting-controls-menubar"));
}

// Two layouts alternate with different colours and levels, one of them with no colour (nullopt),
// so each layout is seen under two kinds of lighting.
TEST(Screenshots, LitKeyboard) {
  Stage stage(760);
  const auto& rgb = KeyboardLayout::tarok75();
  const auto& knob = KeyboardLayout::qv83TKLWireless();
  struct Sample {
    const KeyboardLayout* layout;
    LitKeyboard::Lighting lighting;
  };
  for (const auto& sample :
       {Sample{&rgb, {LEDColor{0xFF, 0x00, 0x8A}, 4}}, Sample{&knob, {std::nullopt, 2}},
        Sample{&rgb, {LEDColor{0x00, 0x99, 0xFF}, 1}},
        Sample{&knob, {LEDColor{0xFF, 0x72, 0x00}, 0}}}) {
    auto* preview = stage.add(new LitKeyboard(*sample.layout, sample.lighting));
    preview->setFixedHeight(220);
  }
  // A layout with no keys at all, so the preview's behaviour with nothing to draw is recorded too.
  auto* empty =
      stage.add(new LitKeyboard(KeyboardLayout("empty", std::vector<KeyCap>{}), {std::nullopt, 4}));
  empty->setFixedHeight(60);
  writeScreenshots(&stage, QStringLiteral("design-lit-keyboard"));
}

// The components together, the way a keyboard's overview page arranges them.
TEST(Screenshots, SamplePage) {
  // A scroll page put together like an overview page. It is sized to 900 by 900 before sections
  // are added, and the screenshot helper captures the page as a whole.
  ScrollPage page(880);
  page.resize(900, 900);

  // A card whose top part is a dark stage for the keyboard preview and whose lower part is the
  // title row.
  struct Header : CardBackground {
    Header() : CardBackground(14) {
      auto* preview = new QWidget;
      preview->setFixedHeight(220);
      auto* previewLayout = new QVBoxLayout(preview);
      previewLayout->setContentsMargins(40, 18, 40, 18);
      previewLayout->addWidget(new LitKeyboard(KeyboardLayout::tarok75(), {std::nullopt, 3}));
      addContent(preview);
      auto* title = new QWidget;
      auto* row = new QHBoxLayout(title);
      row->setContentsMargins(18, 14, 18, 14);
      row->setSpacing(14);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(3);
      auto* name = new ThemeLabel(QStringLiteral("QV TAROK 75"), TextStyle::title2);
      name->setTextStyle(TextStyle::title2, QFont::Bold);
      texts->addWidget(name);
      texts->addWidget(caption("ORVANE · 序列号 A1B2C3 · 读取于 14:05"));
      row->addLayout(texts, 1);
      row->addWidget(new Badge("已连接", BadgeTone::success, std::string("circle.fill")));
      row->addWidget(new Badge("有线 USB", BadgeTone::neutral, std::string("cable.connector")));
      addContent(title);
      // Set in the constructor, before the widget can ever paint, so `paintEvent` always finds it
      // non-null.
      previewArea = preview;
    }
    // Paints the ordinary card first and then the glow over the preview's rectangle. Because child
    // widgets paint after their parent, the keyboard is drawn over the glow and not hidden by it.
    void paintEvent(QPaintEvent* event) override {
      CardBackground::paintEvent(event);
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath clip;
      // The clip is a rounded rectangle with radius 14, one pixel shorter at the bottom, so the
      // glow cannot spill past the card's rounded top corners.
      clip.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 14, 14);
      painter.setClipPath(clip);
      // The gradient is centred on the middle of the top edge with radius 520. It is lightest
      // there and fades to the darker stop toward the sides and the bottom of the preview.
      QRadialGradient glow(QPointF(width() / 2.0, 0), 520);
      glow.setColorAt(0, QColor(0x3A, 0x2A, 0x30));
      glow.setColorAt(1, QColor(0x16, 0x14, 0x13));
      painter.fillRect(previewArea->geometry(), glow);
    }
    QWidget* previewArea = nullptr;
  };
  page.addSection(new Header);
  page.addSection(new Note(NoteTone::warning, "刷新失败：键盘没有响应（超时 2 秒）"));

  auto* tiles = new QWidget;
  auto* grid = new QHBoxLayout(tiles);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(12);
  auto* battery = new QWidget;
  auto* batteryRow = new QHBoxLayout(battery);
  batteryRow->setContentsMargins(0, 0, 0, 0);
  batteryRow->setSpacing(12);
  // At 19 percent the ring uses the danger colour, matching the rule applied to the gauge row in
  // the tiles test.
  auto* ring = new RingGauge(0.19, Theme::danger, 4);
  ring->setFixedSize(40, 40);
  batteryRow->addWidget(ring);
  auto* percent = new ValueLabel("19", " %");
  percent->setValueStyle(TextStyle::title, QFont::Bold);
  batteryRow->addWidget(percent, 1);
  grid->addWidget(new StatTile(
      "电量", "battery.75percent", battery,
      new SymbolLabel("未充电", "battery.75percent", TextStyle::caption, ViewColor::secondary())));
  grid->addWidget(new StatTile("配置档", "square.stack.3d.down.right",
                               new ValueLabel("配置 2", " / 3"),
                               StatTile::footerLabel("在「灯光与配置档」中切换")));
  grid->addWidget(new StatTile("灯效", "lightbulb.led", StatTile::valueLabel("光谱"),
                               StatTile::footerLabel("随机颜色 · 亮度 高 · 速度 3 / 5")));
  page.addSection(tiles);

  // An update banner made of an icon tile, two lines of text that take all spare width (stretch
  // 1), and a prominent button with a trailing chevron pushed to the right.
  auto* update = new CardBackground(14, 14);
  auto* updateRow = new QHBoxLayout;
  updateRow->setSpacing(14);
  updateRow->addWidget(
      new IconTile("arrow.down.circle.fill", Theme::accent, Theme::accentSoft, 36));
  auto* updateTexts = new QVBoxLayout;
  updateTexts->setSpacing(2);
  updateTexts->addWidget(new ThemeLabel(QStringLiteral("有新固件 V1.1.7"), TextStyle::headline));
  updateTexts->addWidget(
      caption("当前 0.1.1.6 · 来自 ORVANE 官方升级目录，刷写前会校验 MD5 与 CRC"));
  updateRow->addLayout(updateTexts, 1);
  auto* go = new ThemeButton("前往升级", ThemeButton::Style::prominent);
  go->setSymbol(std::string("chevron.right"), true);
  updateRow->addWidget(go);
  update->contentLayout()->addLayout(updateRow);
  page.addSection(update);

  // The top content margin of 6 adds space above the section heading, in addition to the page's
  // own spacing between sections.
  auto* title = new ThemeLabel(QStringLiteral("设备"), TextStyle::headline);
  title->setContentsMargins(0, 6, 0, 0);
  page.addSection(title);
  auto* rows = new GroupedRows;
  rows->addRow(new DetailRow("型号", "QV TAROK 75", std::string("info.model")));
  rows->addRow(new DetailRow("VID / PID", "046A / 01E2", std::string("info.vidpid")));
  rows->addRow(new DetailRow("连接", "有线 USB"));
  page.addSection(rows);
  // The second of four steps is current, which shows one completed step followed by pending ones.
  page.addSection(new StepIndicator({"下载固件", "确认", "刷写", "校验"}, 1));

  writeScreenshots(&page, QStringLiteral("design-sample-page"));
}

}  // namespace
}  // namespace orvane
