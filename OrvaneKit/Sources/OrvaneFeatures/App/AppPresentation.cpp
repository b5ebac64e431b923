/*
 * Builds the plain values that the main window's device card, sidebar, page header and onboarding
 * page display, by reading the root state or the shown page's state without changing either. The
 * card and the sidebar take the whole root state, the page header takes only the page state, and
 * the onboarding texts depend on nothing but a row count.
 */
#include "OrvaneFeatures/App/AppPresentation.hpp"

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvanePresentation/DomainLabels.hpp"

namespace orvane {

DeviceCardPresentation DeviceCardPresentation::make(const AppFeature::State& state) {
  DeviceCardPresentation card;
  if (!state.detail) {
    // Also with keyboards connected: the card names the shown one only.
    card.status = Status::noKeyboard;
    card.identifier = "sidebar.empty";
    card.title = "未连接键盘";
    card.subtitle = "等待 USB 连接";
    return card;
  }
  const KeyboardFeature::State& page = *state.detail;
  // Set before the connection check, so a keyboard that has gone keeps the last display name its
  // page received.
  card.title = page.keyboard.displayName();
  if (page.isConnected) {
    card.status = Status::connected;
    card.identifier = "sidebar.keyboard";
    card.subtitle = transportText(page.keyboard) + " · 固件 " +
                    FirmwareVersion{page.keyboard.releaseNumber}.description();
  } else {
    card.status = Status::disconnected;
    card.identifier = "sidebar.disconnectedKeyboard";
    card.subtitle = "已断开 · 显示上次读取的信息";
  }
  // With one keyboard listed, or none while the page stays on a disconnected keyboard, the card is
  // plain text with no menu.
  card.hasPicker = state.keyboards.size() >= 2;
  if (card.hasPicker) {
    // Locked while the page isBusy(), so the shown keyboard cannot be switched in the middle of a
    // flash or a profile write.
    card.isPickerEnabled = !page.isBusy();
    for (const KeyboardSummary& keyboard : state.keyboards) {
      // The check mark is matched by id. If the shown keyboard has gone while two others remain,
      // the menu lists those two and checks neither.
      card.items.push_back({keyboard.id, locationText(keyboard), keyboard.id == page.keyboard.id});
    }
  }
  return card;
}

SidebarPresentation SidebarPresentation::make(const AppFeature::State& state) {
  SidebarPresentation sidebar;
  if (!state.detail) {
    // Without a page the rows are every section that is not experimental. The selection stays
    // empty and isEnabled stays false.
    for (KeyboardSection section : kAllKeyboardSections) {
      if (!isExperimental(section)) sidebar.rows.push_back(section);
    }
    return sidebar;
  }
  // visibleSection() returns the stored section only when availableSections() offers it, and
  // otherwise the overview, so the highlight always names an offered section.
  sidebar.rows = state.detail->availableSections();
  sidebar.selection = state.detail->visibleSection();
  sidebar.isEnabled = true;
  return sidebar;
}

KeyboardPagePresentation KeyboardPagePresentation::make(const KeyboardFeature::State& state) {
  KeyboardPagePresentation page;
  if (!state.isConnected) {
    // A keyboard restarting into its new firmware goes away on purpose.
    const bool flowRuns = state.firmware.isBusy() || state.customFirmware.phase.isActive();
    page.banner = flowRuns ? "设备正在重启…" : "设备已断开，显示上次读取信息；重新连接后自动刷新";
  }
  // The title follows visibleSection(), so a stored section that is no longer offered gets the
  // overview's title.
  page.section = state.visibleSection();
  page.title = std::string(orvane::title(page.section));
  page.subtitle = state.keyboard.displayName();
  return page;
}

namespace OnboardingPresentation {

std::vector<Step> defaultSteps() {
  return {
      {"cable.connector", "用 USB 线连接键盘", "读取配置、写入灯效和升级固件都走有线接口。"},
      {"antenna.radiowaves.left.and.right", "无线模式也能显示",
       "2.4G / 蓝牙下只读取接收器的基础信息。"},
      // The access is the packaged udev rule, not a settings pane.
      {"hand.raised.fill", "按键测试需要授权",
       "首次使用时按提示安装 udev 规则，允许读取键盘输入。"},
  };
}

std::string stepTitle(std::size_t index, const Step& step) {
  // index counts from zero, so the first step is numbered "1. ".
  return std::to_string(index + 1) + ". " + step.title;
}

std::string note(std::size_t catalogRows) {
  // Zero rows gives zero instead of wrapping the unsigned subtraction. For example, 12 rows gives
  // 11.
  const std::size_t others = catalogRows == 0 ? 0 : catalogRows - 1;
  return "QV TAROK 75 已在真机验证 · 其余 " + std::to_string(others) +
         " 款 ORVANE 键盘与接收器按官方驱动适配";
}

}  // namespace OnboardingPresentation

}  // namespace orvane
