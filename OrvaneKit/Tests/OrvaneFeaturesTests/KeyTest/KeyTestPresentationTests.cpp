/*
 * Tests pin down how KeyTestPresentation::of turns a KeyTestFeature state into the strings and
 * flags the key-test screen shows, and how KeyboardCanvasModel sizes, colours and labels each key
 * cap. Most tests start from one of two states: the preview keyboard with its layout, or a copy
 * whose product ID matches no layout. They change a few fields and compare the derived values. The
 * presentation reads counters, access status, the capture flag, the log and the layout, while the
 * canvas functions need no state, only a cap plus the pressed and tested usage sets.
 */
#include "OrvaneFeatures/KeyTest/KeyTestPresentation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneFeatures/Dependencies/KeyboardClient.hpp"
#include "OrvaneFeatures/KeyTest/KeyboardCanvasModel.hpp"

namespace orvane::testing::keytestpresentation {
namespace {

using KTF = KeyTestFeature;
namespace Canvas = KeyboardCanvasModel;
using KeyState = Canvas::KeyState;

// The usage the tests treat as the key labelled "A"; in log rows and tooltips it prints as
// 0x0007/0x04.
constexpr HIDUsage kA = HIDUsage::keyboard(0x04);

// The preview keyboard has a layout with a knob, so this state gets the layout-based counter and
// the knob tip.
KTF::State tarok75() { return KTF::State(KeyboardClient::previewKeyboard()); }

// Only the product ID differs from tarok75(), yet the tests expect hasLayout false and no knob
// tip, so the layout is found by the keyboard's ID.
KTF::State withoutLayout() {
  KeyboardSummary unknown = KeyboardClient::previewKeyboard();
  unknown.id.productID = 0x7777;
  return KTF::State(unknown);
}

TEST(KeyTestPresentation, CountersArePlainNumbersAndTheTestedOneNamesTheLayoutsKeys) {
  KTF::State state = tarok75();
  const auto total = std::to_string(state.totalKeyCount());
  // With a layout, only tested usages that are keys of it count: three are tested and one is not
  // in the layout, which gives "2 / " plus the layout's key count.
  state.tested = {kA, HIDUsage::keyboard(0x16), HIDUsage::keyboard(0x68)};  // the last is no key
  state.pressed = {kA};
  state.maxSimultaneous = 2;
  // Counters print as bare decimals with no digit grouping, so 12345 stays "12345".
  state.eventCount = 12345;
  auto presentation = KeyTestPresentation::of(state);
  EXPECT_EQ(presentation.testedCounter, "2 / " + total);
  EXPECT_EQ(presentation.pressedCounter, "1");
  EXPECT_EQ(presentation.maxCounter, "2");
  EXPECT_EQ(presentation.eventsCounter, "12345");
  EXPECT_TRUE(presentation.hasLayout);

  KTF::State bare = withoutLayout();
  bare.tested = {kA, HIDUsage::keyboard(0x68)};
  presentation = KeyTestPresentation::of(bare);
  // Without a layout there is neither a filter nor a total: both tested usages count, including
  // the one that is no key, and the counter is just "2".
  EXPECT_EQ(presentation.testedCounter, "2");
  EXPECT_FALSE(presentation.hasLayout);
}

TEST(KeyTestPresentation, ThePromptStandsUntilAccessIsGranted) {
  KTF::State state = tarok75();
  // Both undetermined and denied keep the prompt; only granted removes it.
  for (const auto access : {InputMonitoringStatus::undetermined, InputMonitoringStatus::denied}) {
    state.access = access;
    EXPECT_TRUE(KeyTestPresentation::of(state).showsAccessPrompt);
  }
  state.access = InputMonitoringStatus::granted;
  EXPECT_FALSE(KeyTestPresentation::of(state).showsAccessPrompt);
}

TEST(KeyTestPresentation, ARequestThatFoundNoAccessSaysSoUntilAccessIsGranted) {
  KTF::State state = tarok75();
  state.access = InputMonitoringStatus::denied;
  EXPECT_EQ(KeyTestPresentation::of(state).accessRequestResult, std::nullopt);
  // The result text needs both a finished request and missing access; granted hides it again even
  // though accessRequested stays true.
  state.accessRequested = true;
  const auto result = KeyTestPresentation::of(state).accessRequestResult;
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->starts_with("已重新检查，仍没有访问权限")) << *result;
  EXPECT_NE(result->find("查看 udev 规则"), std::string::npos) << *result;
  state.access = InputMonitoringStatus::granted;
  EXPECT_EQ(KeyTestPresentation::of(state).accessRequestResult, std::nullopt);
}

TEST(KeyTestPresentation, TheLogShowsItsEntriesWithTheirGaps) {
  KTF::State state = tarok75();
  // The empty-log placeholder depends on capture: a dash when idle, a press prompt while
  // capturing, and nullopt once any entry exists.
  EXPECT_EQ(KeyTestPresentation::of(state).emptyLog, "—");
  state.isCapturing = true;
  EXPECT_EQ(KeyTestPresentation::of(state).emptyLog, "按下键盘上的任意键…");

  // Rows keep the order the entries are given in, newest id first here. The gap gets one decimal
  // and a plus sign, so 0.04 becomes "+0.0 ms" and 12.34 becomes "+12.3 ms"; an entry without a
  // gap gets no gap text.
  state.log = {{3, kA, "A", false, 0.04}, {2, kA, "A", true, 12.34}, {1, kA, "A", false, {}}};
  const auto presentation = KeyTestPresentation::of(state);
  EXPECT_FALSE(presentation.emptyLog.has_value());
  const std::vector<KeyTestPresentation::LogRow> rows{{false, "A", "0x0007/0x04", "+0.0 ms"},
                                                      {true, "A", "0x0007/0x04", "+12.3 ms"},
                                                      {false, "A", "0x0007/0x04", std::nullopt}};
  EXPECT_EQ(presentation.rows, rows);
  // Even a gap of about 1.8e13 ms prints in fixed notation, rounding .551 to .6, and never in
  // exponent form.
  EXPECT_EQ(KeyTestPresentation::deltaText(18446744073709.551), "+18446744073709.6 ms");
}

TEST(KeyTestPresentation, TheKnobTipLeadsOnlyForLayoutsWithAKnob) {
  const std::vector<std::string> common{"• Fn 由键盘内部处理，不产生 HID 事件，显示为虚线。",
                                        "• 系统级快捷键（如 Ctrl+Space）无法屏蔽。"};
  // The preview layout has a knob, so its tip comes first, ahead of the two common tips that every
  // state gets.
  auto tips = KeyTestPresentation::of(tarok75()).tips;
  ASSERT_EQ(tips.size(), 3u);
  EXPECT_EQ(tips[0], "• 旋钮的左转、按下、右转显示在右上角。");
  EXPECT_EQ(std::vector<std::string>(tips.begin() + 1, tips.end()), common);
  EXPECT_EQ(KeyTestPresentation::of(withoutLayout()).tips, common);
}

TEST(KeyboardCanvasModel, TheLayoutFitsFromTheTopLeftCorner) {
  // Two 45 × 36 cells side by side make a 90 × 36 layout.
  const KeyboardLayout layout("two", {KeyCap{1, "A", kA, 0, 0, 45, 36},
                                      KeyCap{2, "B", HIDUsage::keyboard(0x05), 45, 0, 45, 36}});
  // The scale is the smaller of canvas width / 90 and canvas height / 36: 180 × 72 gives 2 and 2,
  // 360 × 72 gives 4 and 2, and 180 × 400 gives 2 and about 11.1. An empty layout yields 0 instead
  // of a division by zero.
  EXPECT_DOUBLE_EQ(Canvas::scale(layout, 180, 72), 2.0);
  EXPECT_DOUBLE_EQ(Canvas::scale(layout, 360, 72), 2.0);  // twice as wide: the height decides
  EXPECT_DOUBLE_EQ(Canvas::scale(layout, 180, 400), 2.0);
  EXPECT_DOUBLE_EQ(Canvas::scale(KeyboardLayout("empty", std::vector<KeyCap>{}), 100, 100), 0.0);
  // The gap comes off the cell's right and bottom edge.
  EXPECT_EQ(Canvas::frame(layout.keys()[0], 1.0), (Canvas::Frame{0, 0, 42, 33}));
  // At scale 2 the second cell starts at 45 × 2 = 90, and its 90 × 72 box loses 6 on each axis,
  // twice the 3 lost at scale 1, so the gap scales with the keys.
  EXPECT_EQ(Canvas::frame(layout.keys()[1], 2.0), (Canvas::Frame{90, 0, 84, 66}));
  EXPECT_DOUBLE_EQ(Canvas::labelPointSize(0.5), 7.0);
  EXPECT_DOUBLE_EQ(Canvas::labelPointSize(2.0), 18.0);
  EXPECT_DOUBLE_EQ(Canvas::cornerRadius(0.5), 2.0);
}

TEST(KeyboardCanvasModel, StatesFollowTheUsageFirstMatchWinning) {
  const KeyCap a{64, "A", kA, 0, 0, 45, 36};
  const KeyCap fn{110, "Fn", std::nullopt, 0, 0, 45, 36};
  const std::unordered_set<HIDUsage> both{kA};
  // The call is state(cap, pressed, tested). A cap without a usage is undetectable whatever the
  // sets hold; otherwise pressed wins over tested, and only the cap's own usage is looked up.
  EXPECT_EQ(Canvas::state(fn, both, both), KeyState::undetectable);
  EXPECT_EQ(Canvas::state(a, both, both), KeyState::pressed);
  EXPECT_EQ(Canvas::state(a, {}, both), KeyState::tested);
  EXPECT_EQ(Canvas::state(a, {}, {}), KeyState::untested);
  EXPECT_EQ(Canvas::state(a, {HIDUsage::keyboard(0x05)}, {HIDUsage::keyboard(0x05)}),
            KeyState::untested);
}

TEST(KeyboardCanvasModel, TextsNameTheKeyItsUsageAndItsState) {
  const KeyCap a{64, "A", kA, 0, 0, 45, 36};
  // Space has an empty label: its tooltip begins with the two-space separator, its accessible name
  // falls back to "Space", and its cap text is empty.
  const KeyCap space{108, "", HIDUsage::keyboard(0x2C), 0, 0, 218, 33};
  const KeyCap fn{110, "Fn", std::nullopt, 0, 0, 45, 36};
  EXPECT_EQ(Canvas::toolTip(a, KeyState::untested), "A  0x0007/0x04");
  EXPECT_EQ(Canvas::toolTip(space, KeyState::tested), "  0x0007/0x2C");
  // For a cap with no usage, the tooltip carries an explanation in place of a usage code.
  EXPECT_EQ(Canvas::toolTip(fn, KeyState::undetectable), "Fn 由键盘内部处理，不产生 HID 事件");
  EXPECT_EQ(Canvas::accessibleName(a, KeyState::pressed), "A 按下");
  EXPECT_EQ(Canvas::accessibleName(space, KeyState::untested), "Space 未测");
  EXPECT_EQ(Canvas::accessibleName(fn, KeyState::undetectable), "Fn 不可测");
  EXPECT_EQ(Canvas::accessibleName(a, KeyState::tested), "A 已测");
  // The undetectable state goes on a second line of the cap text.
  EXPECT_EQ(Canvas::capText(fn, KeyState::undetectable), "Fn\n不可测");
  EXPECT_EQ(Canvas::capText(space, KeyState::pressed), "");
  // Identifiers come from the cap's id (64), not from its usage.
  EXPECT_EQ(Canvas::identifier(a), "key.64");
  EXPECT_TRUE(Canvas::hasKnob(tarok75().layout.value()));
  EXPECT_FALSE(Canvas::hasKnob(KeyboardLayout("plain", {a, fn})));
}

TEST(KeyboardCanvasModel, EachStateHasItsColours) {
  // Untested caps have no fill. Tested uses the two-value theme colour kTestedFill, pressed uses a
  // fixed colour with white text, and undetectable uses a dashed border with the secondary label
  // colour at low opacity. The other three states share a primary border at 0.15.
  EXPECT_FALSE(Canvas::style(KeyState::untested).fill.has_value());
  EXPECT_EQ(Canvas::style(KeyState::tested).fill, ViewColor(Canvas::kTestedFill));
  EXPECT_EQ(Canvas::kTestedFill, (ThemeColor{0xB9E7C8, 0x245A37}));
  EXPECT_EQ(Canvas::style(KeyState::pressed).fill, ViewColor(ThemeColor::fixed(0xD3123F)));
  EXPECT_EQ(Canvas::style(KeyState::pressed).text, ViewColor::white());
  const auto undetectable = Canvas::style(KeyState::undetectable);
  EXPECT_TRUE(undetectable.dashed);
  EXPECT_EQ(undetectable.fill, ViewColor(LabelColor::secondary, 0.08));
  EXPECT_EQ(undetectable.border, ViewColor(LabelColor::secondary, 0.40));
  for (const auto state : {KeyState::untested, KeyState::tested, KeyState::pressed}) {
    EXPECT_FALSE(Canvas::style(state).dashed);
    EXPECT_EQ(Canvas::style(state).border, ViewColor(LabelColor::primary, 0.15));
  }
}

}  // namespace
}  // namespace orvane::testing::keytestpresentation
