#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneFeatures/App/AppFeature.hpp"
#include "OrvaneFeatures/App/KeyboardFeature.hpp"
#include "OrvaneFeatures/Support/KeyboardSection.hpp"

namespace orvane {

// What the main window's device card shows, from the root state.
struct DeviceCardPresentation {
  // No page; the shown keyboard attached; the shown keyboard gone.
  enum class Status { noKeyboard, connected, disconnected };
  // One keyboard of the picker, in list order.
  struct Item {
    KeyboardID id;
    // The display name, " · " and the location ID in eight hex digits.
    std::string text;
    // The keyboard the window shows: the item carries a check mark.
    bool isShown = false;
    friend bool operator==(const Item&, const Item&) = default;
  };

  Status status = Status::noKeyboard;
  // "sidebar.empty", "sidebar.keyboard" or "sidebar.disconnectedKeyboard".
  std::string identifier;
  // "未连接键盘", or the keyboard's display name (its last one once gone).
  std::string title;
  // "等待 USB 连接", "USB · 固件 0.1.1.7" or "已断开 · 显示上次读取的信息".
  std::string subtitle;
  // With a page and at least two keyboards connected: the card is a menu of
  // them (and shows its chevron).
  bool hasPicker = false;
  // The page's write or flash holds the selection: the menu is disabled.
  bool isPickerEnabled = false;
  std::vector<Item> items;

  static DeviceCardPresentation make(const AppFeature::State& state);

  friend bool operator==(const DeviceCardPresentation&, const DeviceCardPresentation&) = default;
};

// The sidebar's section rows, from the root state.
struct SidebarPresentation {
  // Without a page the four rows of every keyboard, inert; with one, the
  // page's offered sections.
  std::vector<KeyboardSection> rows;
  // The highlighted row: the page's shown section; none without a page.
  std::optional<KeyboardSection> selection;
  bool isEnabled = false;

  static SidebarPresentation make(const AppFeature::State& state);

  friend bool operator==(const SidebarPresentation&, const SidebarPresentation&) = default;
};

// The keyboard page's banner and the window's title, from the page state.
struct KeyboardPagePresentation {
  // While the keyboard is gone: "设备正在重启…" during a firmware flow, else
  // "设备已断开，显示上次读取信息；重新连接后自动刷新".
  std::optional<std::string> banner;
  KeyboardSection section = KeyboardSection::info;
  // The shown section's title, and the keyboard's display name.
  std::string title;
  std::string subtitle;

  static KeyboardPagePresentation make(const KeyboardFeature::State& state);

  friend bool operator==(const KeyboardPagePresentation&,
                         const KeyboardPagePresentation&) = default;
};

// The onboarding page, shown while no keyboard is.
namespace OnboardingPresentation {

inline constexpr const char* kTitle = "连接你的 ORVANE 键盘";
inline constexpr const char* kSubtitle =
    "插上后会自动识别，并在托盘显示电量。关闭窗口后仍在托盘运行。";
// The window's title and subtitle meanwhile.
inline constexpr const char* kNavigationTitle = "ORVANE Ruzezuv";
inline constexpr const char* kNavigationSubtitle = "未检测到设备";

struct Step {
  std::string symbol;
  std::string title;
  std::string detail;
  friend bool operator==(const Step&, const Step&) = default;
};

// Cabling, wireless and the key tester's access.
std::vector<Step> defaultSteps();
// "1. 用 USB 线连接键盘": the 1-based position, ". " and the title.
std::string stepTitle(std::size_t index, const Step& step);
// "QV TAROK 75 已在真机验证 · 其余 N 款 ORVANE 键盘与接收器按官方驱动适配", N the
// catalog's rows (receivers included) but the verified one.
std::string note(std::size_t catalogRows);

}  // namespace OnboardingPresentation

}  // namespace orvane
