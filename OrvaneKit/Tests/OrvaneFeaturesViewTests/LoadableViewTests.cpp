/*
 * Tests two design-system helpers on in-memory Qt widgets. LoadableView switches a stacked layout
 * between an idle dash, a progress indicator, a failure label and the caller's content widget, and
 * every check reads the stack's current widget through shown. InfoRow::add places a title and a
 * value into one grid row and names the value for lookup and accessibility.
 */
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QStackedLayout>

#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/InfoRow.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LoadableView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

// Assumes the view's layout is a QStackedLayout; static_cast does not check this.
QWidget* shown(LoadableView& view) {
  return static_cast<QStackedLayout*>(view.layout())->currentWidget();
}

TEST(LoadableView, ShowsOneThingPerCase) {
  auto* content = new QLabel;
  LoadableView view(content);
  // Writes the value into the content label; used by show for the loaded case.
  const std::function<void(const int&)> render = [&](const int& value) {
    content->setText(QString::number(value));
  };

  view.show(Loadable<int>::idle(), render);
  auto* idle = qobject_cast<QLabel*>(shown(view));
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->text(), QStringLiteral("—"));

  view.show(Loadable<int>::loading(), render);
  EXPECT_NE(shown(view)->findChild<ActivityIndicator*>(), nullptr);

  view.show(Loadable<int>::failed("键盘没有响应"), render);
  auto* failure = qobject_cast<SymbolLabel*>(shown(view));
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->textLabel()->text(), QStringLiteral("键盘没有响应"));

  view.show(Loadable<int>::loaded(42), render);
  EXPECT_EQ(shown(view), content);
  EXPECT_EQ(content->text(), QStringLiteral("42"));

  // Back to idle, the same widget pointer as before is shown, so each case's widget is kept and
  // reused.
  view.show(Loadable<int>::idle(), render);
  EXPECT_EQ(shown(view), idle);
}

TEST(LoadableView, FailureMessageIsPlainText) {
  LoadableView view(new QLabel);
  // An empty std::function is passed; calling it would throw std::bad_function_call, so the failed
  // case must not call render.
  view.show(Loadable<int>::failed("<b>not bold</b>"), std::function<void(const int&)>{});
  auto* failure = qobject_cast<SymbolLabel*>(shown(view));
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->textLabel()->textFormat(), Qt::PlainText);
}

TEST(InfoRow, SummaryAndIdentifierGoToTheValueCell) {
  QWidget host;
  auto* grid = new QGridLayout(&host);
  auto* plain = new QLabel(QStringLiteral("0x1234"));
  auto* summarised = new QLabel(QStringLiteral("57 %"));
  auto* anonymous = new QLabel(QStringLiteral("x"));
  // Arguments are grid, row, title, value widget, optional object name and optional accessible
  // summary; without a summary the value's own text becomes its accessible name.
  InfoRow::add(*grid, 0, "固件", plain, std::string("info.firmware"));
  InfoRow::add(*grid, 1, "电量", summarised, std::string("info.battery"), std::string("电量 57%"));
  // Without an object name the summary is dropped as well: the value gets neither name.
  InfoRow::add(*grid, 2, "其他", anonymous, std::nullopt, std::string("ignored"));

  EXPECT_EQ(viewtest::find<QLabel>(&host, "info.firmware"), plain);
  EXPECT_EQ(plain->accessibleName(), QStringLiteral("0x1234"));
  EXPECT_EQ(summarised->accessibleName(), QStringLiteral("电量 57%"));
  EXPECT_TRUE(anonymous->objectName().isEmpty());
  EXPECT_TRUE(anonymous->accessibleName().isEmpty());
  EXPECT_TRUE(plain->textInteractionFlags() & Qt::TextSelectableByMouse);
  // The title sits in column 0 of its row, aligned right.
  auto* title = qobject_cast<QLabel*>(grid->itemAtPosition(1, 0)->widget());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("电量"));
  EXPECT_TRUE(grid->itemAtPosition(1, 0)->alignment() & Qt::AlignRight);
}

}  // namespace
}  // namespace orvane
