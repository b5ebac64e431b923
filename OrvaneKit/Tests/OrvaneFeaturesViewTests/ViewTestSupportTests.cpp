/*
 * Exercises the widget-test helpers from ViewTestSupport.hpp: lookup by object name or accessible
 * name, user-like clicks and typing on a Stage, paired dark and light screenshots, and two audits.
 * cutTexts finds text a user would see cut, and foreignPalettes finds widgets painted with a
 * palette other than the program's. Lookup problems surface as nonfatal gtest failures and audit
 * problems as returned strings, so each test can assert on the exact wording of a report. Tests
 * that depend on geometry show the window and process events before auditing, so that sizes and
 * placement on the screen are settled first.
 */
#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>

#include "OrvaneFeatures/DesignSystem/Views/OneLineLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;

TEST(ViewTestSupport, FindsOneWidgetByItsIdentifier) {
  QWidget root;
  auto* button = new QPushButton(QStringLiteral("刷新"), &root);
  button->setObjectName(QStringLiteral("info.refresh"));
  EXPECT_EQ(find<QPushButton>(&root, QStringLiteral("info.refresh")), button);
  button->setAccessibleName(QStringLiteral("重新读取设备信息"));
  EXPECT_EQ(findByAccessibleName(&root, QStringLiteral("重新读取设备信息")), button);

  // find reports a miss as a nonfatal failure rather than throwing or aborting, which is what lets
  // EXPECT_NONFATAL_FAILURE catch it; the message gives the number of matches, here 0.
  EXPECT_NONFATAL_FAILURE(find(&root, QStringLiteral("info.missing")),
                          "0 widgets named \"info.missing\"");
  EXPECT_NONFATAL_FAILURE(find<QLineEdit>(&root, QStringLiteral("info.refresh")),
                          "is a QPushButton");
  // A second widget under the same object name makes the lookup ambiguous: the expected report
  // gives the count, 2, instead of returning either widget.
  auto* twin = new QPushButton(&root);
  twin->setObjectName(QStringLiteral("info.refresh"));
  EXPECT_NONFATAL_FAILURE(find(&root, QStringLiteral("info.refresh")), "2 widgets named");
}

TEST(ViewTestSupport, ClicksAndTypesLikeAUser) {
  Stage stage(300);
  auto* button = stage.add(new QPushButton(QStringLiteral("写入键盘")));
  auto* field = stage.add(new QLineEdit);
  stage.layOut();
  QSignalSpy clicked(button, &QPushButton::clicked);
  click(button);
  EXPECT_EQ(clicked.count(), 1);
  field->setFocus();
  typeText(field, QStringLiteral("夜间"));
  EXPECT_EQ(field->text(), QStringLiteral("夜间"));
  // The second click goes to a disabled button, so the spy's count must stay at 1 rather than
  // reach 2.
  button->setEnabled(false);
  click(button);
  EXPECT_EQ(clicked.count(), 1) << "a disabled button ignores the click";
}

TEST(ViewTestSupport, ScreenshotsComeInBothAppearances) {
  Stage stage(120);
  stage.add(new QPushButton(QStringLiteral("按钮")));
  // The returned paths come dark first and light second, as the suffix checks below require; both
  // files are removed at the end of the test.
  const auto paths = writeScreenshots(&stage, QStringLiteral("test-support-stage"));
  ASSERT_EQ(paths.size(), 2);
  QImage dark(paths[0]);
  QImage light(paths[1]);
  EXPECT_TRUE(paths[0].endsWith(QLatin1String("test-support-stage-dark.png")));
  EXPECT_TRUE(paths[1].endsWith(QLatin1String("test-support-stage-light.png")));
  ASSERT_FALSE(dark.isNull());
  // The image must be twice the stage's size in each dimension, so a stage of W by H pixels yields
  // a 2W by 2H image.
  EXPECT_EQ(dark.size(), stage.size() * 2);
  // Pixel (2, 2) lies near the corner, where the theme background shows; near is used rather than
  // exact equality of colors.
  EXPECT_TRUE(near(dark.pixelColor(2, 2), qColor(Theme::background, Appearance::dark)));
  EXPECT_TRUE(near(light.pixelColor(2, 2), qColor(Theme::background, Appearance::light)));
  for (const auto& path : paths) QFile::remove(path);
}

// The check every screenshot runs: texts that a user would find cut.
TEST(ViewTestSupport, FindsTextsCutWithoutAnEllipsis) {
  // A sentence far wider than the 100-pixel labels below, reused by labels that should be reported
  // and by one that should not.
  const QString sentence =
      QStringLiteral("在已知的原厂固件上选择要修改的功能，生成补丁镜像并写入键盘。");
  QWidget window;
  window.resize(200, 120);
  auto* whole = new QLabel(QStringLiteral("固件"), &window);
  whole->setGeometry(0, 0, 100, 20);
  auto* wide = new QLabel(sentence, &window);
  wide->setObjectName(QStringLiteral("wide"));
  wide->setGeometry(0, 20, 100, 20);
  // The same sentence in a OneLineLabel, which shortens it to fit; the test expects no fault for
  // it, because text cut with an ellipsis is not reported.
  auto* elided = new OneLineLabel(QString(), TextStyle::body, ViewColor::primary(), &window);
  elided->setGeometry(0, 40, 100, 20);
  elided->setFullText(sentence);
  auto* wrapped = new QLabel(sentence, &window);
  wrapped->setObjectName(QStringLiteral("wrapped"));
  wrapped->setWordWrap(true);
  wrapped->setGeometry(0, 60, 100, 20);  // one line of the several it needs
  auto* outside = new QLabel(QStringLiteral("固件"), &window);
  outside->setObjectName(QStringLiteral("outside"));
  outside->setGeometry(180, 100, 60, 20);  // past the window's corner
  // At 40 pixels the button is narrower than its title needs, and it is expected as the fourth
  // fault.
  auto* button = new ThemeButton("安装到 /usr/local/bin…", ThemeButton::Style::bordered, &window);
  button->setObjectName(QStringLiteral("button"));
  button->setGeometry(100, 0, 40, 26);
  window.show();
  QApplication::processEvents();

  // The test expects four faults, in the order their widgets were created: wide, wrapped, outside,
  // button; the short label and the eliding label give none.
  const QStringList faults = cutTexts(&window);
  ASSERT_EQ(faults.size(), 4) << faults.join(u'\n').toStdString();
  EXPECT_TRUE(faults[0].contains(QStringLiteral("wide"))) << faults[0].toStdString();
  // The report names the label and the width it has, 100, next to the width its sentence needs.
  EXPECT_TRUE(faults[0].contains(QStringLiteral("wide, has 100")));
  EXPECT_TRUE(faults[1].contains(QStringLiteral("wrapped")) &&
              faults[1].contains(QStringLiteral("high")));
  EXPECT_TRUE(faults[2].contains(QStringLiteral("outside \"固件\" lies partly outside")))
      << faults[2].toStdString();
  EXPECT_TRUE(faults[3].contains(QStringLiteral("button")));

  // Given the room they need, none is cut.
  wide->setGeometry(0, 20, 200, 20);
  // sizeHint gives the width the whole sentence needs on one line; the window is then made 100
  // pixels wider than that, so the label stays inside it.
  wide->resize(wide->sizeHint());
  // heightForWidth(100) gives the height that all the wrapped lines need at this width, so none of
  // them is cut.
  wrapped->resize(100, wrapped->heightForWidth(100));
  // At (100, 40) the 60-by-20 label lies wholly inside the window, which is resized below to at
  // least 300 by 400.
  outside->move(100, 40);
  button->resize(button->sizeHint());
  window.resize(std::max(wide->width(), 200) + 100, 400);
  QApplication::processEvents();
  EXPECT_TRUE(cutTexts(&window).isEmpty()) << cutTexts(&window).join(u'\n').toStdString();
}

TEST(ViewTestSupport, AScrollAreaCutsNothingInTheDirectionItScrolls) {
  QScrollArea area;
  area.resize(200, 60);
  // With no horizontal scroll bar, text past the area's 200-pixel width cannot be reached, so only
  // "beside" is expected as a fault, while "below" at y = 300 can be scrolled into view.
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  page->resize(400, 400);
  auto* below = new QLabel(QStringLiteral("往下滚动才看得见"), page);
  below->setGeometry(0, 300, 180, 20);
  auto* beside = new QLabel(QStringLiteral("右边"), page);
  beside->setObjectName(QStringLiteral("beside"));
  beside->setGeometry(300, 0, 60, 20);
  area.setWidget(page);
  area.show();
  QApplication::processEvents();
  const QStringList faults = cutTexts(&area);
  ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
  EXPECT_TRUE(faults[0].contains(QStringLiteral("beside")));
}

// A menu with a short item must produce no fault; once an item makes the menu wider than its
// screen, that item is reported as lying partly off the screen.
TEST(ViewTestSupport, AMenuWiderThanItsScreenCutsItsItems) {
  QMenu menu;
  menu.addAction(QStringLiteral("夜间"));
  menu.popup(QPoint(0, 0));
  QApplication::processEvents();
  EXPECT_TRUE(cutTexts(&menu).isEmpty()) << cutTexts(&menu).join(u'\n').toStdString();
  menu.hide();

  // Three hundred repeated W characters make the menu's size hint wider than the screen's
  // available width; the next assert checks this, so the audit is only judged when the case really
  // arises.
  const QString wide = QStringLiteral("Borealis") + QString(300, u'W');
  menu.addAction(wide);
  menu.popup(QPoint(10, 0));
  QApplication::processEvents();
  ASSERT_GT(menu.sizeHint().width(), menu.screen()->availableGeometry().width());
  const QStringList faults = cutTexts(&menu);
  ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
  EXPECT_TRUE(faults[0].contains(wide + QStringLiteral("\" lies partly off its screen")))
      << faults[0].toStdString();
}

// Only the Highlight color of one button is changed, and that alone is enough for foreignPalettes
// to single out that button in the light appearance.
TEST(ViewTestSupport, FindsWidgetsDrawnWithAnotherPalette) {
  Stage stage(200);
  auto* own = stage.add(new QPushButton(QStringLiteral("按钮")));
  auto* foreign = stage.add(new QPushButton(QStringLiteral("别的")));
  foreign->setObjectName(QStringLiteral("foreign"));
  QPalette desktop = foreign->palette();
  desktop.setColor(QPalette::Highlight, QColor(48, 140, 198));
  foreign->setPalette(desktop);
  stage.layOut();
  EXPECT_TRUE(foreignPalettes(own, Appearance::light).isEmpty());
  const QStringList faults = foreignPalettes(&stage, Appearance::light);
  ASSERT_EQ(faults.size(), 1) << faults.join(u'\n').toStdString();
  EXPECT_TRUE(faults[0].contains(QStringLiteral("foreign")));
  // In the other appearance everything is foreign until the look switches.
  EXPECT_FALSE(foreignPalettes(own, Appearance::dark).isEmpty());
}

}  // namespace
}  // namespace orvane
