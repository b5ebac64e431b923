#include <gtest/gtest-spi.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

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

  EXPECT_NONFATAL_FAILURE(find(&root, QStringLiteral("info.missing")),
                          "0 widgets named \"info.missing\"");
  EXPECT_NONFATAL_FAILURE(find<QLineEdit>(&root, QStringLiteral("info.refresh")),
                          "is a QPushButton");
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
  button->setEnabled(false);
  click(button);
  EXPECT_EQ(clicked.count(), 1) << "a disabled button ignores the click";
}

TEST(ViewTestSupport, ScreenshotsComeInBothAppearances) {
  Stage stage(120);
  stage.add(new QPushButton(QStringLiteral("按钮")));
  const auto paths = writeScreenshots(&stage, QStringLiteral("test-support-stage"));
  ASSERT_EQ(paths.size(), 2);
  QImage dark(paths[0]);
  QImage light(paths[1]);
  EXPECT_TRUE(paths[0].endsWith(QLatin1String("test-support-stage-dark.png")));
  EXPECT_TRUE(paths[1].endsWith(QLatin1String("test-support-stage-light.png")));
  ASSERT_FALSE(dark.isNull());
  EXPECT_EQ(dark.size(), stage.size() * 2);
  EXPECT_TRUE(near(dark.pixelColor(2, 2), qColor(Theme::background, Appearance::dark)));
  EXPECT_TRUE(near(light.pixelColor(2, 2), qColor(Theme::background, Appearance::light)));
  for (const auto& path : paths) QFile::remove(path);
}

}  // namespace
}  // namespace orvane
