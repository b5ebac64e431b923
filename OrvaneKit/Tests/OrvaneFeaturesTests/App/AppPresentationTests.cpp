/*
 * Tests how the root state is turned into what the window shows: the sidebar's device card, the
 * sidebar rows, the page header and the onboarding text. Each test builds an `AF::State` or
 * `KF::State` by hand and changes one part of it, such as the connection, a firmware phase, a
 * configuration write or the chosen section. It then compares the presentation's `make` output
 * field by field. No store or reducer runs, so every expectation depends only on the state passed
 * in.
 */
#include "OrvaneFeatures/App/AppPresentation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "App/AppTestSupport.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Support/Result.hpp"

namespace orvane::testing::app {
namespace {

using Card = DeviceCardPresentation;
using Section = KeyboardSection;

// Builds a root state listing `keyboards`; with `showsFirst` it also opens the page on the first
// one, so callers pass at least one keyboard in that case.
AF::State showing(std::vector<KeyboardSummary> keyboards, bool showsFirst = true) {
  AF::State state;
  state.keyboards = std::move(keyboards);
  if (showsFirst) state.detail = KF::State(state.keyboards.front());
  return state;
}

TEST(DeviceCardPresentationTest, NamesTheShownKeyboardItsLinkAndFirmwareOrWaits) {
  KeyboardSummary usb = catalogKeyboard(0x01100000);
  KeyboardSummary unknownLink = usb;
  unknownLink.transport = "?";
  KeyboardSummary noLink = usb;
  noLink.transport = "";
  noLink.releaseNumber = 0x0A0F;
  struct Case {
    std::string what;
    AF::State state;
    Card::Status status;
    std::string identifier;
    std::string subtitle;
  };
  // The page stays open but the keyboard has gone, which the card must report as disconnected.
  AF::State gone = showing({usb});
  gone.detail->isConnected = false;
  // A keyboard whose read was refused is still attached: the card has no
  // state of its own for it.
  AF::State refused = showing({usb});
  // The same access-denied message goes into both the vendor read's failure and the overview's
  // refresh error, so the case covers both places a refusal shows.
  const std::string reason = Error(OrvaneError::accessDenied()).userFacingMessage();
  refused.detail->info.vendor = Loadable<VendorSnapshot>::failed(reason);
  refused.detail->info.refreshError = reason;
  // Copies the refused state before disconnecting, so this case differs from "read refused" only
  // in the connection.
  AF::State goneRefused = refused;
  goneRefused.detail->isConnected = false;
  // The firmware digits come from the release number one hex nibble at a time: `noLink` sets
  // 0x0A0F and expects 0.A.0.F. The first case lists two keyboards but opens no page, which still
  // counts as no keyboard, with no picker.
  const std::vector<Case> cases{
      {"nothing shown, keyboards listed", showing({usb, catalogKeyboard(0x01200000)}, false),
       Card::Status::noKeyboard, "sidebar.empty", "等待 USB 连接"},
      {"connected", showing({usb}), Card::Status::connected, "sidebar.keyboard",
       "USB · 固件 0.1.1.7"},
      {"transport ?", showing({unknownLink}), Card::Status::connected, "sidebar.keyboard",
       "连接方式未知 · 固件 0.1.1.7"},
      {"no transport", showing({noLink}), Card::Status::connected, "sidebar.keyboard",
       "连接方式未知 · 固件 0.A.0.F"},
      {"gone", gone, Card::Status::disconnected, "sidebar.disconnectedKeyboard",
       "已断开 · 显示上次读取的信息"},
      {"read refused", refused, Card::Status::connected, "sidebar.keyboard", "USB · 固件 0.1.1.7"},
      {"gone, read refused", goneRefused, Card::Status::disconnected,
       "sidebar.disconnectedKeyboard", "已断开 · 显示上次读取的信息"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case expects no picker and no items, since each opened page lists at most one
    // keyboard.
    const Card card = Card::make(c.state);
    EXPECT_EQ(card.status, c.status);
    EXPECT_EQ(card.identifier, c.identifier);
    EXPECT_EQ(card.subtitle, c.subtitle);
    // Without a page the title is the fixed placeholder; otherwise it is the shown keyboard's
    // display name.
    EXPECT_EQ(card.title, c.state.detail ? c.state.detail->keyboard.displayName() : "未连接键盘");
    EXPECT_FALSE(card.hasPicker);
    EXPECT_TRUE(card.items.empty());
  }
}

// Two keyboards of one model share a display name, so each picker item adds its location as eight
// uppercase hex digits, for example 0x01A20000 becoming "01A20000". Only the shown keyboard's item
// is marked true.
TEST(DeviceCardPresentationTest, TwoKeyboardsMakeAPickerThatAWriteDisables) {
  // Two of one model differ only in their location.
  const KeyboardSummary first = catalogKeyboard(0x01100000);
  const KeyboardSummary second = catalogKeyboard(0x01A20000);
  AF::State state = showing({first, second});
  state.detail = KF::State(second);
  Card card = Card::make(state);
  ASSERT_TRUE(card.hasPicker);
  EXPECT_TRUE(card.isPickerEnabled);
  const std::string name = first.displayName();
  EXPECT_EQ(card.items, (std::vector<Card::Item>{{first.id, name + " · 01100000", false},
                                                 {second.id, name + " · 01A20000", true}}));

  // Any set `activatingProfile`, profile 0 included, is a configuration write in progress and
  // disables the picker.
  state.detail->configuration.activatingProfile = 0;
  EXPECT_FALSE(Card::make(state).isPickerEnabled);

  // A shown keyboard that has gone, with one other left: no picker.
  AF::State left = showing({first});
  left.detail = KF::State(second);
  left.detail->isConnected = false;
  EXPECT_FALSE(Card::make(left).hasPicker);
}

// Without a page all four sections are listed but disabled, and nothing is selected.
TEST(SidebarPresentationTest, RowsFollowThePageAndWithoutOneTheFourStandInert) {
  const SidebarPresentation empty = SidebarPresentation::make(AF::State{});
  EXPECT_EQ(empty.rows, (std::vector<Section>{Section::info, Section::configuration,
                                              Section::keyTest, Section::firmware}));
  EXPECT_FALSE(empty.isEnabled);
  EXPECT_EQ(empty.selection, std::nullopt);

  AF::State state = showing({catalogKeyboard(0x01100000)});
  // Choosing the custom firmware section while it is not offered keeps four rows and selects the
  // overview instead.
  state.detail->section = Section::customFirmware;
  SidebarPresentation shown = SidebarPresentation::make(state);
  EXPECT_TRUE(shown.isEnabled);
  EXPECT_EQ(shown.rows.size(), 4u);
  EXPECT_EQ(shown.selection, Section::info);
  // A lab write in progress puts the section back on the page: a fifth row appears and the stored
  // choice becomes the selection.
  state.detail->customFirmware.phase = CustomFirmwareFeature::Phase::preparing();
  shown = SidebarPresentation::make(state);
  EXPECT_EQ(shown.rows.size(), 5u);
  EXPECT_EQ(shown.selection, Section::customFirmware);
}

// The banner appears only when the keyboard is gone. It reads "restarting" while an official or
// lab write (preparing, verifying, flashing or waiting for a reboot) is under way, and the plain
// disconnected text after a failure or finish. A connected keyboard shows no banner even while
// flashing.
TEST(KeyboardPagePresentationTest, TheBannerSaysRestartingOnlyWhileAFlashRuns) {
  struct Case {
    std::string what;
    bool connected;
    std::function<void(KF::State&)> set;
    std::optional<std::string> banner;
  };
  const std::string gone = "设备已断开，显示上次读取信息；重新连接后自动刷新";
  const std::string restarting = "设备正在重启…";
  using FP = FirmwareFeature::Phase;
  using LP = CustomFirmwareFeature::Phase;
  const std::vector<Case> cases{
      {"connected, flashing", true, [](KF::State& s) { s.firmware.phase = FP::flashing(1, 2, 50); },
       std::nullopt},
      {"gone, idle", false, [](KF::State&) {}, gone},
      {"gone, official flash", false,
       [](KF::State& s) { s.firmware.phase = FP::flashing(1, 2, 50); }, restarting},
      {"gone, verifying", false, [](KF::State& s) { s.firmware.phase = FP::verifyingImage(); },
       restarting},
      {"gone, rebooting", false,
       [](KF::State& s) { s.firmware.phase = FP::waitingForReboot(FlashOutcome::unconfirmed); },
       restarting},
      {"gone, official failed", false, [](KF::State& s) { s.firmware.phase = FP::failed("x"); },
       gone},
      {"gone, lab preparing", false, [](KF::State& s) { s.customFirmware.phase = LP::preparing(); },
       restarting},
      {"gone, lab rebooting", false,
       [](KF::State& s) { s.customFirmware.phase = LP::waitingForReboot(); }, restarting},
      {"gone, lab finished", false,
       [](KF::State& s) {
         s.customFirmware.phase = LP::finished("原厂固件", {1, 2});
       },
       gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KF::State page(catalogKeyboard(0x01100000));
    page.isConnected = c.connected;
    c.set(page);
    const KeyboardPagePresentation shown = KeyboardPagePresentation::make(page);
    EXPECT_EQ(shown.banner, c.banner);
    EXPECT_EQ(shown.subtitle, page.keyboard.displayName());
  }
  // The title follows the visible section, so a chosen but unoffered lab section shows the
  // overview's title.
  KF::State page(catalogKeyboard(0x01100000));
  page.section = Section::keyTest;
  EXPECT_EQ(KeyboardPagePresentation::make(page).title, "按键测试");
  page.section = Section::customFirmware;
  EXPECT_EQ(KeyboardPagePresentation::make(page).title, "概览");
}

TEST(OnboardingPresentationTest, StepsAreNumberedAndTheNoteCountsTheCatalogButOne) {
  const auto steps = OnboardingPresentation::defaultSteps();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(OnboardingPresentation::stepTitle(0, steps[0]), "1. 用 USB 线连接键盘");
  EXPECT_EQ(OnboardingPresentation::stepTitle(2, steps[2]), "3. 按键测试需要授权");
  // The note's count is the catalog size minus the one model verified on hardware: 61 gives 60.
  // The find checks that 62 gives 61 right after the fixed prefix, measured in the string's bytes.
  EXPECT_EQ(OnboardingPresentation::note(61),
            "QV TAROK 75 已在真机验证 · 其余 60 款 ORVANE 键盘与接收器按官方驱动适配");
  EXPECT_EQ(OnboardingPresentation::note(62).find("其余 61 款"),
            std::string("QV TAROK 75 已在真机验证 · ").size());
}

}  // namespace
}  // namespace orvane::testing::app
