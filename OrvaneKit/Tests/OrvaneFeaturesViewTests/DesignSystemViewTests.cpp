/*
 * Tests for the design-system widgets. They cover the pure window-placement arithmetic, theme
 * colour resolution, layout geometry, accessible names, plain-text handling of device strings,
 * keyboard focus rings, and the localised file panel. Most tests add views to a Stage, lay it out,
 * and then either read widget geometry or render the stage in one appearance. Rendered pixels are
 * compared with the theme token expected there. The Shot and shoot helpers turn view-local
 * coordinates into stage-image coordinates, so each sample point reads relative to the view being
 * tested.
 */
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <cmath>
#include <limits>

#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"
#include "OrvaneFeatures/DesignSystem/Views/DetailRow.hpp"
#include "OrvaneFeatures/DesignSystem/Views/FilePanel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"
#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeycapGlyph.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/RingGauge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"
#include "OrvaneFeatures/DesignSystem/Views/StatTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/StepIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SwitchButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ValueLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/WindowPlacement.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;

// Resolves a theme colour for one appearance, so pixel expectations read as token(Theme::x, look)
// rather than spelling out the palette.
QColor token(const ThemeColor& color, Appearance look) { return qColor(color, look); }

// Renders one view on a stage and returns the image with the view's offset.
struct Shot {
  // The whole stage, rendered in one appearance.
  QImage image;
  // Where the view's top-left corner falls on the stage image.
  QPoint origin;
  // Adds the view's origin to view-local coordinates. For example, with origin (20, 40), at(5, 5)
  // reads stage pixel (25, 45).
  QColor at(double x, double y) const { return pixel(image, origin.x() + x, origin.y() + y); }
};

// Renders the entire stage, then locates the view by mapping its (0, 0) into stage coordinates.
// mapTo needs the view to be a descendant of the stage.
Shot shoot(Stage& stage, QWidget* view, Appearance look) {
  const QImage image = render(&stage, look);
  return {image, view->mapTo(&stage, QPoint(0, 0))};
}

// A window opens at its size where the screen leaves room for it and its
// frame, shrunk to what the screen leaves free (panels and frame taken off)
// where it does not, never below its minimum; its frame centred in the free
// area, or, too large even at its minimum, with its title bar on the screen.
TEST(WindowPlacement, TheOpeningSizeFitsTheFreeAreaOfTheScreenFrameIncluded) {
  // The content size the window asks for. The cases below shrink it only where the free area is
  // smaller than this plus the frame.
  const QSize size(1120, 800);
  const QSize minimum(940, 640);
  // Frame margins: 1 at each side, 20 for the title bar and 5 at the bottom, which adds 2 to the
  // width and 25 to the height.
  const QMargins frame(1, 20, 1, 5);
  const struct {
    const char* screen;
    QMargins frame;
    QRect available;
    QSize content;
  } cases[] = {
      {"1600 × 1000 with a bottom panel", frame, {0, 0, 1600, 972}, {1120, 800}},
      {"1280 × 800 with a bottom panel", frame, {0, 0, 1280, 772}, {1120, 747}},
      {"1280 × 800 with a top panel", frame, {0, 28, 1280, 772}, {1120, 747}},
      {"1366 × 768 with a bottom panel", frame, {0, 0, 1366, 740}, {1120, 715}},
      {"1280 × 800 without a frame", {}, {0, 0, 1280, 772}, {1120, 772}},
      {"the second of two screens", frame, {1920, 0, 1280, 800}, {1120, 775}},
      {"1024 × 600, below the minimum height", frame, {0, 0, 1024, 600}, {1022, 640}},
      {"800 × 600, below the minimum", frame, {0, 0, 800, 600}, {940, 640}},
  };
  // Example case: 1280 × 800 with 772 free gives a content height of 772 − 25 = 747; the width
  // stays 1120 because 1122 ≤ 1280. In the 1024 × 600 case the width becomes 1024 − 2 = 1022, but
  // 600 − 25 = 575 is below 640, so the height is held at its minimum.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    const QRect content = openingGeometry(size, minimum, c.frame, c.available);
    EXPECT_EQ(content.size(), c.content);
    // Placement is judged on the outer rectangle, frame included, since that is what must fit on
    // the screen.
    const QRect outer = content.marginsAdded(c.frame);
    // Both bounds are QRect's inclusive right or bottom edges, so the two gaps are computed alike.
    // Where the extent fits, the gap before and the gap after may differ by at most 1, allowing
    // for an odd leftover pixel. Where it does not fit, the leading edge must sit at the free
    // area's start, which keeps the title bar visible.
    const auto expectPlaced = [](int start, int end, int freeStart, int freeEnd) {
      if (end - start <= freeEnd - freeStart) {
        EXPECT_LE(std::abs((start - freeStart) - (freeEnd - end)), 1) << "off centre";
      } else {
        EXPECT_EQ(start, freeStart) << "the title bar off the screen";
      }
    };
    // Horizontal check. For 1600 wide, the outer width of 1122 leaves 239 pixels on each side.
    expectPlaced(outer.left(), outer.right(), c.available.left(), c.available.right());
    // Vertical check. In the below-minimum cases the outer height exceeds the free height, so only
    // the top edge is tested.
    expectPlaced(outer.top(), outer.bottom(), c.available.top(), c.available.bottom());
  }
}

// A shown window whose content asks for another height keeps its frame's
// top and left edges: it grows downwards as far as the free area goes,
// content that can be held shorter stops there, and content that cannot
// moves the window up by what is missing, never above the free area.
TEST(WindowPlacement, AShownWindowKeepsItsTopWhenItsHeightChanges) {
  // Same frame as above: a content top lies 20 below the frame's top, and 5 of frame sit below the
  // content's bottom.
  const QMargins frame(1, 20, 1, 5);
  // The free area ends at y 771, so a content bottom must not pass 772 − 5 = 767.
  const QRect bottomPanel(0, 0, 1280, 772);
  const QRect topPanel(0, 28, 1280, 772);
  const QRect secondScreen(1920, 0, 1280, 800);
  // Tops and heights are the content's, inside the frame.
  const struct {
    const char* change;
    int top, wanted, minimum;
    QMargins frame;
    QRect available;
    int refittedTop, refittedHeight;
  } cases[] = {
      {"taller, with room below", 291, 343, 343, frame, bottomPanel, 291, 343},
      {"shorter", 291, 225, 225, frame, bottomPanel, 291, 225},
      {"taller than the room, held", 291, 636, 237, frame, bottomPanel, 291, 476},
      {"taller than the room, not held", 500, 343, 343, frame, bottomPanel, 424, 343},
      {"held, its minimum taller than the room", 600, 636, 237, frame, bottomPanel, 530, 237},
      {"its minimum taller than the free area", 291, 900, 800, frame, bottomPanel, 20, 800},
      {"under a top panel", 300, 900, 800, frame, topPanel, 48, 800},
      {"without a frame", 291, 636, 237, {}, bottomPanel, 291, 481},
      {"on the second of two screens, with room", 100, 636, 237, frame, secondScreen, 100, 636},
  };
  // Worked examples against the bottom panel. "Held": the room below the top is 772 − 5 − 291 =
  // 476, which is at least the minimum of 237, so the top stays and the height becomes 476. "Not
  // held": the room is 267 but 343 is needed, so the top moves to 772 − 5 − 343 = 424. "Minimum
  // taller than the free area": 800 > 747 pins the top at the free top plus 20.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // Left edge and width are arbitrary, placed inside each screen. The expectation keeps both,
    // because only the vertical extent is refitted.
    const int left = c.available.left() + 360;
    // The current content height of 229 does not enter any expected result; only the wanted height
    // and the minimum do.
    const QRect content(left, c.top, 560, 229);
    EXPECT_EQ(refittedGeometry(content, c.wanted, c.minimum, c.frame, c.available),
              QRect(left, c.refittedTop, 560, c.refittedHeight));
  }
}

// appearance() is decided from the palette's Window colour: a dark grey 0x30 reads as dark, and a
// near-white 0xEF reads as light.
TEST(ThemeColors, AppearanceFollowsThePaletteWindow) {
  EXPECT_EQ(appearance(themePalette(Appearance::light)), Appearance::light);
  EXPECT_EQ(appearance(themePalette(Appearance::dark)), Appearance::dark);
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  EXPECT_EQ(appearance(palette), Appearance::dark);
  palette.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
  EXPECT_EQ(appearance(palette), Appearance::light);

  // The accent token resolves to one fixed colour in the dark palette.
  EXPECT_EQ(qColor(ViewColor(Theme::accent), themePalette(Appearance::dark)),
            QColor(0xFF, 0x5A, 0x76));
  // A ViewColor carrying an opacity of 0.25 resolves to that alpha, within 0.01.
  EXPECT_NEAR(qColor(ViewColor(Theme::brand, 0.25), themePalette(Appearance::light)).alphaF(), 0.25,
              0.01);
  // Secondary is the window text colour made translucent. rgb() drops alpha, so the second check
  // compares hue only while the first proves transparency.
  const QColor secondary = qColor(ViewColor::secondary(), themePalette(Appearance::light));
  EXPECT_LT(secondary.alpha(), 255);
  EXPECT_EQ(secondary.rgb(), themePalette(Appearance::light).color(QPalette::WindowText).rgb());
}

TEST(CardBackground, SpansTheFullWidthAndPadsItsContent) {
  Stage stage(400);
  auto* flush = stage.add(new CardBackground(10));
  auto* flushContent = new QLabel(QStringLiteral("x"));
  flush->addContent(flushContent);
  auto* padded = stage.add(new CardBackground(14, 16));
  auto* paddedContent = new QLabel(QStringLiteral("y"));
  padded->addContent(paddedContent);
  stage.layOut();
  // Of the stage's 400 width, this card gets 360. A card without a padding argument puts its
  // content at (0, 0).
  EXPECT_EQ(flush->width(), 360);
  EXPECT_EQ(flushContent->geometry().topLeft(), QPoint(0, 0));
  // A padding of 16 places the content at (16, 16) and takes 32 off its width.
  EXPECT_EQ(paddedContent->geometry().topLeft(), QPoint(16, 16));
  EXPECT_EQ(paddedContent->width(), 360 - 32);

  // Surface inside, hairline border at the edge, in either appearance.
  for (const auto look : {Appearance::light, Appearance::dark}) {
    // The sample point (200, 30) lies inside the padded card, away from its edge and right of the
    // short "y" label, so it shows the surface fill.
    const auto shot = shoot(stage, padded, look);
    EXPECT_TRUE(near(shot.at(200, 30), token(Theme::surface, look))) << static_cast<int>(look);
  }
}

TEST(Card, HeaderHoldsTitleSubtitleAndAccessory) {
  Stage stage(480);
  auto* card = stage.add(new Card("灯效", std::string("「自定义」使用键盘内保存的逐键颜色")));
  auto* accessory = new Badge("已修改", BadgeTone::warning);
  card->setAccessory(accessory);
  auto* body = new QLabel(QStringLiteral("body"));
  card->addBody(body);
  stage.layOut();
  EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("灯效"));
  EXPECT_EQ(card->accessibleName(), QStringLiteral("灯效"));
  EXPECT_TRUE(card->subtitleLabel()->isVisible());
  // The accessory stands at the trailing edge, inside the padding.
  EXPECT_EQ(accessory->geometry().right(), card->width() - 16 - 1);
  // The subtitle's text ends next to the accessory.
  EXPECT_LE(card->subtitleLabel()->geometry().right(), accessory->geometry().left());
  // The subtitle is right-aligned so its text ends beside the accessory.
  EXPECT_EQ(card->subtitleLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  // Body 12 below the header.
  EXPECT_GE(body->geometry().top(), card->titleLabel()->geometry().bottom() + 12);

  // Clearing the subtitle hides its label. The accessory must not slide to take the freed space.
  card->setSubtitle(std::nullopt);
  stage.layOut();
  EXPECT_FALSE(card->subtitleLabel()->isVisible());
  EXPECT_EQ(accessory->geometry().right(), card->width() - 16 - 1)
      << "the accessory stays trailing";
}

TEST(GroupedRows, DividersStandBetweenShownRowsOnly) {
  Stage stage(420);
  auto* single = stage.add(new GroupedRows);
  single->addRow(new DetailRow("型号", "QV TAROK 75"));
  auto* rows = stage.add(new GroupedRows);
  std::vector<DetailRow*> added;
  for (const char* title : {"型号", "固件", "序列号"}) {
    added.push_back(new DetailRow(title, "value"));
    rows->addRow(added.back());
  }
  stage.layOut();
  // A divider count of rows − 1 is expected: a single row has none, and three rows have two.
  EXPECT_EQ(single->visibleDividerCount(), 0);
  EXPECT_EQ(rows->visibleDividerCount(), 2);

  // No layOut call between these checks: divider visibility follows a row's show or hide at once.
  // With rows 1 and 2 hidden only row 3 is shown, and being first it has no divider.
  added[1]->hide();
  EXPECT_EQ(rows->visibleDividerCount(), 1);
  added[0]->hide();
  EXPECT_EQ(rows->visibleDividerCount(), 0) << "the first shown row has none";
  added[0]->show();
  added[1]->show();
  EXPECT_EQ(rows->visibleDividerCount(), 2);

  // The rows touch the card's edges and bring their own padding of 14.
  stage.layOut();
  EXPECT_EQ(added[0]->geometry().left(), 0);
  EXPECT_EQ(added[0]->titleLabel()->geometry().left(), 14);
  // Title column of 128 wide plus a 12 gap: the value starts at 14 + 128 + 12 = 154.
  EXPECT_EQ(added[0]->titleLabel()->width(), 128);
  EXPECT_EQ(added[0]->value()->geometry().left(), 14 + 128 + 12);
}

TEST(DetailRow, IdentifierAndSummaryGoToTheValue) {
  // Third argument is the value's object name, fourth its accessible name in place of the visible
  // text.
  DetailRow summarised("VID / PID", "0x046A / 0x01E2", std::string("info.vidpid"),
                       std::string("厂商 046A 产品 01E2"));
  auto* value = find(&summarised, QStringLiteral("info.vidpid"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->accessibleName(), QStringLiteral("厂商 046A 产品 01E2"));
  auto* label = qobject_cast<QLabel*>(value);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << "values can be copied";
  // PlainText keeps device-supplied strings from being read as markup.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);

  // With no summary, the accessible name tracks the value text, including after setValueText.
  DetailRow plain("型号", "QV TAROK 75", std::string("info.model"));
  EXPECT_EQ(find(&plain, QStringLiteral("info.model"))->accessibleName(),
            QStringLiteral("QV TAROK 75"));
  plain.setValueText("QV 83");
  EXPECT_EQ(find(&plain, QStringLiteral("info.model"))->accessibleName(), QStringLiteral("QV 83"));

  // Without an identifier, no object name is set anywhere in the row and the summary is dropped,
  // so the accessible name stays empty. "<b>USB</b>" is shown literally.
  DetailRow anonymous("连接", "<b>USB</b>", std::nullopt,
                      std::string("ignored without an identifier"));
  EXPECT_TRUE(objectNames(&anonymous).isEmpty());
  EXPECT_TRUE(anonymous.value()->accessibleName().isEmpty());
  EXPECT_EQ(qobject_cast<QLabel*>(anonymous.value())->textFormat(), Qt::PlainText)
      << "device text is never markup";
}

TEST(Badge, ToneColoursFollowThePalette) {
  Stage stage(300);
  auto* badge = stage.add(new Badge("有线 USB", BadgeTone::neutral));
  auto* withSymbol =
      stage.add(new Badge("有线 USB", BadgeTone::neutral, std::string("cable.connector")));
  stage.layOut();
  EXPECT_EQ(badge->accessibleName(), QStringLiteral("有线 USB"));
  // A symbol widens the badge but leaves its height unchanged.
  EXPECT_GT(withSymbol->sizeHint().width(), badge->sizeHint().width());
  EXPECT_EQ(withSymbol->sizeHint().height(), badge->sizeHint().height());
  // The layout does not stretch a badge past its size hint.
  EXPECT_EQ(badge->width(), badge->sizeHint().width()) << "keeps its ideal size";

  for (const auto look : {Appearance::light, Appearance::dark}) {
    const auto shot = shoot(stage, badge, look);
    // Point 4 in from the left edge at mid-height lies in the fill before the text begins.
    EXPECT_TRUE(near(shot.at(4, badge->height() / 2.0), token(Theme::neutralFill, look)))
        << static_cast<int>(look);
  }
  // Changing the tone must repaint with the new fill; success in dark resolves to successSoft.
  badge->setTone(BadgeTone::success);
  const auto shot = shoot(stage, badge, Appearance::dark);
  EXPECT_TRUE(near(shot.at(4, badge->height() / 2.0), token(Theme::successSoft, Appearance::dark)));
}

TEST(Note, ToneGivesSymbolFillAndBorder) {
  Stage stage(420);
  auto* warning = stage.add(new Note(NoteTone::warning, "刷新失败：<i>超时</i>"));
  auto* info = stage.add(new Note(NoteTone::info, "2.4G / 蓝牙下只读取接收器的基础信息。",
                                  std::string("antenna.radiowaves.left.and.right")));
  auto* accent = stage.add(new Note(NoteTone::accent, "实验功能"));
  stage.layOut();
  // Warning and accent get a default symbol from their tone; the info note's explicit symbol
  // replaces its default.
  EXPECT_EQ(warning->symbolView()->symbol(), "exclamationmark.triangle.fill");
  EXPECT_EQ(info->symbolView()->symbol(), "antenna.radiowaves.left.and.right");
  EXPECT_EQ(accent->symbolView()->symbol(), "sparkles");
  // The accessible name keeps the raw text, markup characters included, and the label shows it as
  // plain text.
  EXPECT_EQ(warning->accessibleName(), QStringLiteral("刷新失败：<i>超时</i>"));
  EXPECT_EQ(qobject_cast<QLabel*>(warning->content())->textFormat(), Qt::PlainText);

  const auto shot = shoot(stage, warning, Appearance::light);
  // Four pixels below the top, mid-width, is fill.
  EXPECT_TRUE(
      near(shot.at(warning->width() / 2.0, 4), token(Theme::warningSoft, Appearance::light)));
  // The hairline border of a warning note is drawn; an info note has none.
  const auto infoShot = shoot(stage, info, Appearance::light);
  // Row 0 is the edge: for info it still matches the fill within 6, while for warning it differs,
  // which shows a border is drawn there.
  EXPECT_TRUE(
      near(infoShot.at(info->width() / 2.0, 0), token(Theme::infoSoft, Appearance::light), 6));
  EXPECT_FALSE(
      near(shot.at(warning->width() / 2.0, 0), token(Theme::warningSoft, Appearance::light), 6));
}

TEST(Note, LongTextWrapsOverTheFullWidth) {
  Stage stage(300);
  auto* note = stage.add(new Note(
      NoteTone::info,
      "把 .orvanefw 定义文件放进定义文件夹后，这里会列出它能为这个型号提供的全部定制选项。"));
  stage.layOut();
  const auto* text = note->content();
  // Taller than two lines, with 2 pixels of slack for rounding, proves the text wrapped.
  EXPECT_GT(text->height(), 2 * QFontMetrics(text->font()).height() - 2)
      << "wraps onto several lines";
  // The text reaches the note's inner edge, 14 from the right, inclusive.
  EXPECT_EQ(text->geometry().right(), note->width() - 14 - 1);
}

TEST(IconTile, SizeAndCorners) {
  IconTile tile("arrow.down.circle.fill", Theme::accent, Theme::accentSoft, 40);
  EXPECT_EQ(tile.size(), QSize(40, 40));
  EXPECT_EQ(tile.systemImage(), "arrow.down.circle.fill");
  Stage stage(100);
  auto* shown = stage.add(new IconTile("keyboard", Theme::accent, Theme::accentSoft, 40));
  // Sampled on a stage so the corners show the page background behind the tile.
  const auto shot = shoot(stage, shown, Appearance::light);
  // Corner radius 11.2: the corner pixel is page, a point inside the curve is tile.
  EXPECT_TRUE(near(shot.at(0.5, 0.5), token(Theme::background, Appearance::light)));
  // Point (5, 5) lies about 8.8 from the corner centre, within 11.2, so it shows the tile fill.
  EXPECT_TRUE(near(shot.at(5, 5), token(Theme::accentSoft, Appearance::light)));
}

TEST(RingGauge, DrawsTheClampedFractionFromTheTop) {
  struct Case {
    double fraction;
    bool topRight;    // 45° after twelve o'clock
    bool bottomLeft;  // 225°
  };
  // Angles run clockwise from twelve o'clock. 0.25 reaches 90° and covers 45° but not 225°. 0.57
  // ends near 205°, short of 225°. −0.5 clamps to nothing and 1.7 to a full ring. NaN is expected
  // to draw the full ring.
  for (const auto& [fraction, topRight, bottomLeft] : std::vector<Case>{
           {-0.5, false, false},
           {0.25, true, false},
           {0.57, true, false},
           {1.7, true, true},
           {std::numeric_limits<double>::quiet_NaN(), true, true},
       }) {
    Stage stage(100);
    auto* gauge = stage.add(new RingGauge(fraction, Theme::danger, 4));
    gauge->setFixedSize(40, 40);
    const auto shot = shoot(stage, gauge, Appearance::light);
    const QColor tint = token(Theme::danger, Appearance::light);
    // Samples sit on a circle of radius 18 about the centre (20, 20) of the 40 × 40 gauge.
    const double radius = 18;
    // 18/√2 ≈ 12.73, so the top-right sample is (32.73, 7.27) and the bottom-left one is (7.27,
    // 32.73).
    const double diagonal = radius / std::sqrt(2.0);
    EXPECT_EQ(near(shot.at(20 + diagonal, 20 - diagonal), tint, 30), topRight) << fraction;
    EXPECT_EQ(near(shot.at(20 - diagonal, 20 + diagonal), tint, 30), bottomLeft) << fraction;
    // Where the arc misses, the track colour must show instead of page, so an undrawn ring cannot
    // pass.
    if (!bottomLeft) {
      EXPECT_TRUE(near(shot.at(20 - diagonal, 20 + diagonal),
                       token(Theme::neutralFill, Appearance::light), 30))
          << "the track shows where the arc does not";
    }
  }
  RingGauge labelled(0.5, Theme::success, 4, std::string("57"));
  EXPECT_EQ(labelled.label(), std::optional<std::string>("57"));
  // shownFraction clamps −3 to 0, matching the −0.5 drawing case.
  EXPECT_DOUBLE_EQ(RingGauge(-3, Theme::success, 4).shownFraction(), 0);
}

TEST(StatTile, ValueAndFooterAreTheOwnersWidgets) {
  Stage stage(300);
  auto* tile = stage.add(new StatTile("电量", "battery.75percent", StatTile::valueLabel("—")));
  stage.layOut();
  // The tile keeps a minimum height of 92 even with only a placeholder value.
  EXPECT_GE(tile->height(), 92);
  EXPECT_EQ(tile->footer(), nullptr);
  EXPECT_EQ(tile->titleLabel()->accessibleName(), QStringLiteral("电量"));

  auto* value = new ValueLabel("57", " %");
  value->setObjectName(QStringLiteral("info.battery"));
  // Replacing the value installs the caller's own widget, found again under its object name.
  tile->setValue(value);
  tile->setFooter(StatTile::footerLabel("未充电"));
  stage.layOut();
  EXPECT_EQ(find<ValueLabel>(tile, QStringLiteral("info.battery")), value);
  // A ValueLabel's accessible name joins the number and its unit: "57" and " %" give "57 %".
  EXPECT_EQ(value->accessibleName(), QStringLiteral("57 %"));
  ASSERT_NE(tile->footer(), nullptr);
  // The footer sits at the bottom, below the value.
  EXPECT_GT(tile->footer()->geometry().top(), value->geometry().bottom());
  // The footer's inclusive bottom sits 14 + 1 + 1 above the tile's height.
  EXPECT_EQ(tile->footer()->geometry().bottom(), tile->height() - 14 - 1 - 1);

  tile->setFooter(nullptr);
  // The removed footer is deleted later, so events are processed before reading back.
  QApplication::processEvents();  // the old footer is deleted later
  EXPECT_EQ(tile->footer(), nullptr);
}

TEST(StepIndicator, AnnouncesTheCurrentStep) {
  StepIndicator steps({"A", "B", "C"}, 1);
  // The current index is zero-based: 1 of three is announced as step 2 of 3, with its title.
  EXPECT_EQ(steps.accessibleName(), QStringLiteral("第 2 步，共 3 步：B"));
  // An index equal to the step count means every step is finished.
  steps.setCurrent(3);
  EXPECT_EQ(steps.accessibleName(), QStringLiteral("全部完成"));
  // An empty step list is likewise all done and takes no width.
  StepIndicator none({}, 0);
  EXPECT_EQ(none.accessibleName(), QStringLiteral("全部完成"));
  EXPECT_EQ(none.sizeHint().width(), 0);
}

TEST(StepIndicator, ConnectorsTakeTheFreeWidthAndShowProgress) {
  Stage stage(600);
  auto* steps = stage.add(new StepIndicator({"下载固件", "确认", "刷写", "校验"}, 2));
  stage.layOut();
  EXPECT_EQ(steps->width(), 560);
  const auto shot = shoot(stage, steps, Appearance::light);
  const double middle = steps->height() / 2.0;
  // The first marker is a finished (green) step, the third the current (brand) one.
  EXPECT_TRUE(near(shot.at(3, middle), token(Theme::success, Appearance::light), 30));
  // Sample the connectors: before step 2 and 3 reached (green), before 4 not.
  std::vector<QColor> connectors;
  // Walks the middle row and keeps one entry per run of success or border colour, pushing a colour
  // only when it differs from the last kept one. The list therefore ends with the final
  // connector's colour.
  for (int x = 0; x < steps->width(); ++x) {
    const QColor colour = shot.at(x, middle);
    if (near(colour, token(Theme::success, Appearance::light), 20) ||
        near(colour, token(Theme::border, Appearance::light), 6)) {
      if (connectors.empty() || !near(connectors.back(), colour, 20)) connectors.push_back(colour);
    }
  }
  // At least one reached and one unreached run must be seen.
  ASSERT_GE(connectors.size(), 2u);
  EXPECT_TRUE(near(connectors.back(), token(Theme::border, Appearance::light), 6))
      << "the last connector is not reached";
}

TEST(KeycapGlyph, DrawsFromTheTopLeftAtTheSmallerSide) {
  Stage stage(100, 0);
  auto* glyph = stage.add(new KeycapGlyph(true));
  glyph->setFixedSize(36, 24);
  const auto shot = shoot(stage, glyph, Appearance::light);
  const QColor page = token(Theme::background, Appearance::light);
  int inkedLeft = 0;
  int inkedRight = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 36; ++x) {
      if (near(shot.at(x, y), page, 10)) continue;
      (x < 24 ? inkedLeft : inkedRight)++;
    }
  }
  // The left square must hold real drawing (over 60 pixels) so the zero on the right means
  // something.
  EXPECT_GT(inkedLeft, 60);
  EXPECT_EQ(inkedRight, 0) << "drawn in the left 24 × 24 square";
}

TEST(KeycapGlyph, FilledFormLeavesTheBandBetweenTheTopFacesEmpty) {
  Stage stage(100, 0);
  auto* filled = stage.add(new KeycapGlyph(true));
  filled->setFixedSize(72, 72);
  auto* outline = stage.add(new KeycapGlyph(false));
  outline->setFixedSize(72, 72);
  // The glyph is laid out on an 18-unit grid; each sample below is a grid point times 4.
  const double s = 4;  // 72 / 18
  const QColor page = token(Theme::background, Appearance::light);
  const auto filledShot = shoot(stage, filled, Appearance::light);
  // At (4.72, 6) units the band between the two top faces stays page-coloured in the filled form.
  EXPECT_TRUE(near(filledShot.at(4.72 * s, 6 * s), page, 40)) << "the band";
  EXPECT_FALSE(near(filledShot.at(9 * s, 6 * s), page, 40)) << "the inner face";
  EXPECT_FALSE(near(filledShot.at(9 * s, 13 * s), page, 40)) << "the body";
  const auto outlineShot = shoot(stage, outline, Appearance::light);
  // The outline form leaves the inner face at (9, 6) empty, but its stroke at (5.1, 6) is inked.
  EXPECT_TRUE(near(outlineShot.at(9 * s, 6 * s), page, 40)) << "an outline is hollow";
  EXPECT_FALSE(near(outlineShot.at(5.1 * s, 6 * s), page, 40)) << "the inner face's outline";
}

TEST(SymbolLabel, TextIsTheAccessibleName) {
  SymbolLabel label("正在充电", "bolt.fill", TextStyle::caption, Theme::success);
  EXPECT_EQ(label.accessibleName(), QStringLiteral("正在充电"));
  EXPECT_EQ(label.symbolView()->symbol(), "bolt.fill");
  // Changing text and symbol after construction must update the accessible name and the symbol
  // view together.
  label.setText("未充电");
  label.setSymbol("battery.75percent");
  EXPECT_EQ(label.accessibleName(), QStringLiteral("未充电"));
  EXPECT_EQ(label.symbolView()->symbol(), "battery.75percent");
}

TEST(ThemeLabel, SecondaryTextIsResolvedOnceAfterEveryPaletteChange) {
  Stage stage(200);
  auto* label =
      stage.add(new ThemeLabel(QStringLiteral("次要"), TextStyle::caption, ViewColor::secondary()));
  // Dark, light, dark again: a colour resolved only once would fail on the second or third switch.
  for (const auto look : {Appearance::dark, Appearance::light, Appearance::dark}) {
    stage.setAppearance(look);
    const QColor expected = qColor(ViewColor::secondary(), themePalette(look));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), expected) << static_cast<int>(look);
  }
}

TEST(ThemeButton, TitleIsPlainTextAndClicksReport) {
  Stage stage(300);
  auto* button = stage.add(new ThemeButton("R&D 键盘", ThemeButton::Style::prominent));
  button->setObjectName(QStringLiteral("info.goFirmware"));
  stage.layOut();
  QSignalSpy clicked(button, &QPushButton::clicked);
  // The click goes through the object name, as the feature code finds the button.
  click(find(&stage, QStringLiteral("info.goFirmware")));
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(button->accessibleName(), QStringLiteral("R&D 键盘"));
  // An '&' in QPushButton text would become a mnemonic. The title is kept out of text() and no
  // shortcut is set, while the accessible name still carries it.
  EXPECT_TRUE(button->text().isEmpty()) << "no mnemonic from a device's name";
  EXPECT_TRUE(button->shortcut().isEmpty());

  const int plain = button->sizeHint().width();
  // A symbol widens the size hint, so it needs room of its own.
  button->setSymbol(std::string("chevron.right"), true);
  EXPECT_GT(button->sizeHint().width(), plain);
  button->setEnabled(false);
  // A disabled button emits no clicked, so the count stays 1.
  click(button);
  EXPECT_EQ(clicked.count(), 1);
}

// The colour of the darkest (light palette) or lightest (dark palette) pixel
// of `view` on `shot`: its text.
QColor inkOf(const Shot& shot, QWidget* view, Appearance look) {
  // Starts from the centre pixel and keeps whichever interior pixel is darker (light) or lighter
  // (dark). A 2-pixel margin skips the edge and any ring.
  QColor ink = shot.at(view->width() / 2.0, view->height() / 2.0);
  for (int y = 2; y < view->height() - 2; ++y) {
    for (int x = 2; x < view->width() - 2; ++x) {
      const QColor here = shot.at(x, y);
      const bool stronger = look == Appearance::light ? here.lightness() < ink.lightness()
                                                      : here.lightness() > ink.lightness();
      if (stronger) ink = here;
    }
  }
  return ink;
}

TEST(ThemeButton, ACheckedToggleWearsTheAccentAndAnUncheckedOneDoesNot) {
  Stage stage(300);
  auto* toggle = stage.add(new ThemeButton("屏蔽本应用快捷键", ThemeButton::Style::bordered));
  toggle->setSymbol(std::string("command"));
  toggle->setCheckable(true);
  stage.layOut();
  for (const auto look : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(static_cast<int>(look));
    // Each appearance shoots the same toggle unchecked, then checked, so only the checked state
    // differs.
    toggle->setChecked(false);
    const Shot off = shoot(stage, toggle, look);
    toggle->setChecked(true);
    const Shot on = shoot(stage, toggle, look);
    // The fill beside the symbol, and the title's ink.
    EXPECT_TRUE(near(on.at(5, 5), token(Theme::accentSoft, look), 6))
        << on.at(5, 5).name().toStdString();
    EXPECT_FALSE(near(off.at(5, 5), token(Theme::accentSoft, look), 6))
        << off.at(5, 5).name().toStdString();
    // Tolerance 40 allows for anti-aliased glyph edges when matching the accent.
    EXPECT_TRUE(near(inkOf(on, toggle, look), token(Theme::accent, look), 40))
        << inkOf(on, toggle, look).name().toStdString();
  }
}

TEST(ThemeButton, ADisabledTitleStaysReadableInBothPalettes) {
  Stage stage(360);
  auto* write = stage.add(new ThemeButton("写入所选方案", ThemeButton::Style::prominent));
  auto* restore = stage.add(new ThemeButton("恢复原厂固件", ThemeButton::Style::bordered));
  write->setEnabled(false);
  restore->setEnabled(false);
  stage.layOut();
  for (const auto look : {Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(static_cast<int>(look));
    for (ThemeButton* button : {write, restore}) {
      const Shot each = shoot(stage, button, look);
      // The fill is sampled at 4 from the left edge, at mid-height, before the title begins.
      const QColor fill = each.at(4, button->height() / 2.0);
      // Dimmed, yet far from the tenth of the text it used to be drawn at.
      EXPECT_GT(contrast(inkOf(each, button, look), fill), 2.5)
          << button->accessibleName().toStdString() << " "
          << inkOf(each, button, look).name().toStdString() << " on " << fill.name().toStdString();
    }
  }
}

TEST(KeyboardFocus, OnlyAFocusTheUserMovedWithTheKeyboardShowsItsRing) {
  Stage stage(300);
  auto* first = stage.add(new ThemeButton("一"));
  auto* second = stage.add(new ThemeButton("二"));
  auto* third = stage.add(new ThemeButton("三"));
  auto* field = stage.add(new QLabel);
  // The label takes focus only so a click can place focus on it and then remove it.
  field->setFocusPolicy(Qt::StrongFocus);
  stage.layOut();
  stage.activateWindow();
  QApplication::processEvents();

  // A click put the focus on a control that then went away: Qt hands the
  // focus on as if Tab had been pressed, but the user did not.
  field->setFocus(Qt::MouseFocusReason);
  field->hide();
  QApplication::processEvents();
  const auto* focused = qobject_cast<ThemeButton*>(QApplication::focusWidget());
  ASSERT_NE(focused, nullptr);
  EXPECT_FALSE(focused->showsFocusRing());

  // Tab, pressed by the user: the ring shows where the focus went.
  pressKey(QApplication::focusWidget(), Qt::Key_Tab);
  auto* tabbed = qobject_cast<ThemeButton*>(QApplication::focusWidget());
  ASSERT_NE(tabbed, nullptr);
  EXPECT_TRUE(tabbed->showsFocusRing());

  // A click in the window ends the keyboard's turn: the ring goes, and later
  // hand-overs show none.
  clickAt(&stage, QPoint(2, 2));
  EXPECT_FALSE(tabbed->showsFocusRing());
  tabbed->setEnabled(false);
  QApplication::processEvents();
  for (ThemeButton* button : {first, second, third}) {
    EXPECT_FALSE(button->showsFocusRing()) << button->accessibleName().toStdString();
  }
}

// Every button style and the switch, brought the focus with the keyboard:
// the ring changes what it covers with a contrast of at least 3:1, along
// more than the control's outline is long, in either appearance. (A ring in
// half the accent's strength, or one drawn past the widget's bounds, or in
// the fill's own colour, went unseen.)
TEST(KeyboardFocus, TheRingStandsOutOnEveryButtonAndSwitch) {
  Stage stage(300);
  std::vector<QWidget*> controls;
  for (const auto style : {ThemeButton::Style::bordered, ThemeButton::Style::prominent,
                           ThemeButton::Style::destructive, ThemeButton::Style::link}) {
    controls.push_back(stage.add(new ThemeButton("开启", style)));
  }
  for (const bool on : {false, true}) {
    auto* toggle = stage.add(new SwitchButton);
    toggle->setOn(on);
    controls.push_back(toggle);
  }
  stage.layOut();
  stage.activateWindow();
  QApplication::processEvents();
  // One Tab press puts the window into keyboard focus mode before any control is measured.
  pressKey(&stage, Qt::Key_Tab);

  for (const auto look : {Appearance::light, Appearance::dark}) {
    for (std::size_t index = 0; index < controls.size(); ++index) {
      SCOPED_TRACE(std::string(look == Appearance::dark ? "dark, " : "light, ") + "control " +
                   std::to_string(index));
      QWidget* control = controls[index];
      // The threshold is the control's perimeter: an 80 × 28 button needs more than 2 × 108 = 216
      // changed pixels.
      EXPECT_GT(focusMarkPixels(&stage, control, look), 2 * (control->width() + control->height()));
    }
  }
  writeScreenshots(&stage, QStringLiteral("focus-ring-switch-on"));
}

TEST(AlertDialog, TheDefaultCancelButtonHoldsTheFocusAndShowsItsRing) {
  Stage owner(300);
  owner.layOut();
  auto* alert = new AlertDialog(
      "删除预设「夜间」？", "只会删除这台电脑上保存的预设。",
      {{"删除", AlertButtonRole::destructive}, {"取消", AlertButtonRole::cancel}}, &owner);
  // Deleted on close, so the dialog is freed by the close call at the end.
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->open();
  QApplication::processEvents();
  ThemeButton* cancel = alert->defaultButton();
  ASSERT_NE(cancel, nullptr);
  // The cancel button is the default and must hold the focus with its ring shown, while the
  // destructive one shows none.
  EXPECT_TRUE(cancel->hasFocus());
  EXPECT_TRUE(cancel->drawsFocusRing());
  EXPECT_FALSE(alert->buttons().at(0)->drawsFocusRing());
  // The ring is drawn: the button looks otherwise without the focus.
  const QImage focused = cancel->grab().toImage();
  alert->buttons().at(0)->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(cancel->drawsFocusRing());
  EXPECT_NE(cancel->grab().toImage(), focused);
  alert->close();
}

TEST(FilePanel, SpeaksChineseAndOpensWhereTheUserLastChoseAFile) {
  QTemporaryDir started;
  QTemporaryDir chosen;
  ASSERT_TRUE(started.isValid() && chosen.isValid());
  const QString workingDirectory = QDir::currentPath();
  // Moves the working directory to a temporary folder, so the test can show the panel ignores it.
  QDir::setCurrent(started.path());
  {
    // Not where the program was started from.
    FilePanel open(nullptr, QStringLiteral("导入预设"), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.directory().absolutePath(), FilePanel::startFolder());
    EXPECT_NE(open.directory().absolutePath(), QDir(started.path()).absolutePath());
    // A non-native dialog is required for these label texts to apply.
    EXPECT_TRUE(open.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(open.labelText(QFileDialog::LookIn), QStringLiteral("位置："));
    EXPECT_EQ(open.labelText(QFileDialog::FileName), QStringLiteral("文件名："));
    EXPECT_EQ(open.labelText(QFileDialog::FileType), QStringLiteral("文件类型："));
    EXPECT_EQ(open.labelText(QFileDialog::Accept), QStringLiteral("打开"));
    EXPECT_EQ(open.labelText(QFileDialog::Reject), QStringLiteral("取消"));
    // Choosing a file records its folder. The block then destroys this panel before the save panel
    // is built.
    Q_EMIT open.fileSelected(chosen.filePath(QStringLiteral("夜间.orvaneprofile")));
  }
  // Restores the working directory so later tests are not affected.
  QDir::setCurrent(workingDirectory);

  ASSERT_TRUE(QDir(chosen.path()).mkdir(QStringLiteral("子文件夹")));
  QFile file(chosen.filePath(QStringLiteral("夜间.orvaneprofile")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A 3,290-byte file; the size column is expected to read 3.29 in decimal kilobytes.
  file.write(QByteArray(3'290, '{'));
  file.close();
  FilePanel save(nullptr, QStringLiteral("导出预设"), QFileDialog::AcceptSave);
  // The save panel opens in the folder of the file chosen above.
  EXPECT_EQ(save.directory().absolutePath(), QDir(chosen.path()).absolutePath());
  EXPECT_EQ(save.labelText(QFileDialog::Accept), QStringLiteral("保存"));
  // The list's sizes, kinds and dates, in Chinese.
  save.show();
  // Rows are read through the panel's proxy, so the file model behind it is fetched first.
  auto* files = qobject_cast<QFileSystemModel*>(save.proxyModel()->sourceModel());
  ASSERT_NE(files, nullptr);
  const auto row = [&](const QString& name, int column) {
    return save.proxyModel()
        ->mapFromSource(files->index(QDir(chosen.path()).filePath(name), column))
        .data()
        .toString();
  };
  // The file model fills in asynchronously, so the test waits up to 5 seconds for the size column.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !row(QStringLiteral("夜间.orvaneprofile"), 1).isEmpty(); }, 5000));
  EXPECT_EQ(row(QStringLiteral("夜间.orvaneprofile"), 1), QStringLiteral("3.29 千字节"));
  EXPECT_EQ(row(QStringLiteral("夜间.orvaneprofile"), 2), QStringLiteral("orvaneprofile 文件"));
  EXPECT_EQ(row(QStringLiteral("子文件夹"), 2), QStringLiteral("文件夹"));
  const QString modified = row(QStringLiteral("子文件夹"), 3);
  // Column 3 must match the modification time formatted by the Chinese (China) locale in short
  // format.
  EXPECT_EQ(
      modified,
      QLocale(QLocale::Chinese, QLocale::China)
          .toString(
              QFileInfo(QDir(chosen.path()).filePath(QStringLiteral("子文件夹"))).lastModified(),
              QLocale::ShortFormat));
  save.close();
}

TEST(ScrollPage, CentresAColumnOfAtMostItsWidth) {
  ScrollPage page(880);
  auto* first = new QLabel(QStringLiteral("first"));
  auto* second = new QLabel(QStringLiteral("second"));
  page.addSection(first);
  page.addSection(second);
  page.resize(1200, 400);
  page.show();
  QApplication::processEvents();
  // In a 1200-wide window the column keeps its maximum of 880 and is centred, about 160 from the
  // left.
  EXPECT_EQ(page.columnWidget()->width(), 880);
  const int left = page.columnWidget()->mapTo(&page, QPoint(0, 0)).x();
  EXPECT_NEAR(left, (1200 - 880) / 2, 1);
  // Sections start 28 in and 20 down, take 880 − 56 of width, and are spaced 16 apart.
  EXPECT_EQ(first->geometry().topLeft(), QPoint(28, 20));
  EXPECT_EQ(second->geometry().top(), first->geometry().bottom() + 1 + 16);
  EXPECT_EQ(first->width(), 880 - 56);

  page.resize(600, 400);
  QApplication::processEvents();
  // Below the maximum, the column fills the width, within 2 pixels.
  EXPECT_NEAR(page.columnWidget()->width(), 600, 2) << "narrower windows: the whole width";
}

TEST(QtText, OutsideTextIsShownAsItStands) {
  // qText passes text through unchanged.
  EXPECT_EQ(qText("键盘 <b>75</b>"), QStringLiteral("键盘 <b>75</b>"));
  // menuText doubles '&' so a menu shows it instead of making a mnemonic.
  EXPECT_EQ(menuText("R&D 键盘"), QStringLiteral("R&&D 键盘"));
  // plainToolTip escapes the text inside rich text. Qt then renders it literally, and parsing it
  // back yields the original string.
  const QString tip = plainToolTip("<b>R&D</b>");
  EXPECT_TRUE(Qt::mightBeRichText(tip));
  EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;R&amp;D&lt;/b&gt;")));
  QTextDocument document;
  document.setHtml(tip);
  EXPECT_EQ(document.toPlainText(), QStringLiteral("<b>R&D</b>"));
}

}  // namespace
}  // namespace orvane
