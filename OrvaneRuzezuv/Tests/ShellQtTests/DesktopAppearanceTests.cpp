#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <QApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "Shell/Qt/DesktopAppearance.hpp"
#include "ShortcutsDBusTests/PrivateSessionBus.hpp"
#include "Support/AppearancePortal.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using testing::AppearancePortal;

// A platform palette as a desktop gives it: only its window colour matters.
QPalette platform(Appearance look) {
  QPalette palette;
  palette.setColor(QPalette::Window,
                   look == Appearance::dark ? QColor(0x30, 0x30, 0x30) : QColor(0xEF, 0xEF, 0xEF));
  palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));  // a desktop's blue
  return palette;
}

// What the application draws with: the theme's palette in `look`, the
// brand colour for selections, Qt's own style.
void expectTheLookOf(Appearance look) {
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(palette, themePalette(look));
  EXPECT_EQ(palette.color(QPalette::Highlight), qColor(Theme::brand, look));
  EXPECT_EQ(palette.color(QPalette::Window), qColor(Theme::background, look));
  EXPECT_EQ(appearance(palette), look);
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
}

// The desktop's side on the run's private bus: a connection for the
// program and, when a test starts one, a portal on a connection of its own.
class DesktopAppearanceTest : public ::testing::Test {
 protected:
  DesktopAppearanceTest()
      : name(QStringLiteral("appearance-%1").arg(++connections)),
        bus(testing::sessionBus().connect(name)) {}
  ~DesktopAppearanceTest() override {
    portal.reset();
    QDBusConnection::disconnectFromBus(name + QStringLiteral("-portal"));
    QDBusConnection::disconnectFromBus(name);
    // The other tests draw in the light look.
    installApplicationLook(Appearance::light);
  }

  void startPortal(std::uint32_t scheme) {
    portal = std::make_unique<AppearancePortal>(
        testing::sessionBus().connect(name + QStringLiteral("-portal")), scheme);
  }

  static inline int connections = 0;
  QString name;
  QDBusConnection bus;
  std::unique_ptr<AppearancePortal> portal;
};

TEST(DesktopAppearanceRule, ThePortalsSchemeDecidesWhereItStatesOneElseThePalette) {
  const struct {
    std::optional<std::uint32_t> scheme;
    Appearance platform;
    Appearance expected;
  } cases[] = {
      {std::nullopt, Appearance::light, Appearance::light},
      {std::nullopt, Appearance::dark, Appearance::dark},
      {0u, Appearance::dark, Appearance::dark},  // no preference
      {1u, Appearance::light, Appearance::dark},
      {2u, Appearance::dark, Appearance::light},
      {7u, Appearance::dark, Appearance::dark},  // not a scheme
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktopAppearance(c.scheme, platform(c.platform)), c.expected)
        << (c.scheme ? static_cast<int>(*c.scheme) : -1);
  }
}

TEST_F(DesktopAppearanceTest, WithoutAPortalTheLookFollowsThePlatformPalette) {
  for (const auto look : {Appearance::dark, Appearance::light}) {
    SCOPED_TRACE(look == Appearance::dark ? "dark" : "light");
    const DesktopAppearance desktop(platform(look), bus);
    EXPECT_EQ(desktop.appearance(), look);
    expectTheLookOf(look);
    // The bus has no portal: its answer changes nothing.
    QTest::qWait(100);
    expectTheLookOf(look);
  }
}

TEST_F(DesktopAppearanceTest, ThePortalsColorSchemeIsReadAndFollowed) {
  startPortal(1);
  DesktopAppearance desktop(platform(Appearance::light), bus);
  EXPECT_TRUE(desktop.isFollowing());
  QSignalSpy changed(&desktop, &DesktopAppearance::appearanceChanged);
  ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.appearance() == Appearance::dark; }, 5000));
  expectTheLookOf(Appearance::dark);

  portal->setColorScheme(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.appearance() == Appearance::light; }, 5000));
  expectTheLookOf(Appearance::light);
  // No preference: the platform's palette again.
  portal->setColorScheme(1);
  portal->setColorScheme(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 4; }, 5000));
  expectTheLookOf(Appearance::light);
}

// The desktop's portal may start after the program (activated by another
// program, or restarted): its announcements reach the program all the same.
TEST_F(DesktopAppearanceTest, APortalThatStartsLaterIsFollowed) {
  DesktopAppearance desktop(platform(Appearance::light), bus);
  EXPECT_TRUE(desktop.isFollowing());
  // Light, as the platform: only the announcement below can make it dark.
  startPortal(2);
  portal->setColorScheme(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.appearance() == Appearance::dark; }, 5000));
  expectTheLookOf(Appearance::dark);
}

TEST_F(DesktopAppearanceTest, ABusThatIsNotConnectedLeavesThePalette) {
  const QDBusConnection none = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("appearance-nowhere"));
  ASSERT_FALSE(none.isConnected());
  const DesktopAppearance desktop(platform(Appearance::dark), none);
  EXPECT_FALSE(desktop.isFollowing());
  expectTheLookOf(Appearance::dark);
  QDBusConnection::disconnectFromBus(QStringLiteral("appearance-nowhere"));
}

}  // namespace
}  // namespace orvane
