#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneFeatures/DesignSystem/BadgeTone.hpp"
#include "OrvaneFeatures/DesignSystem/LitKeyboardModel.hpp"
#include "OrvaneFeatures/DeviceInfo/DeviceInfoFeature.hpp"

namespace orvane {

// What the overview shows of DeviceInfoFeature::State, as texts and choices
// that the widgets only draw. Pure functions of the state.
namespace DeviceInfoPresentation {

// MARK: Header card

struct Header {
  std::string title;
  // Manufacturer, serial number and read time, joined by " · ".
  std::string subtitle;
  // Only for a catalog model.
  bool showsPreview = false;
  LitKeyboardModel::Lighting lighting;
  std::string connectionText;
  BadgeTone connectionTone = BadgeTone::success;
  std::string connectionSymbol;
  std::string modeText;

  friend bool operator==(const Header&, const Header&) = default;
};
// `readTime` is lastUpdated as a time of day, formatted by the caller.
Header header(const DeviceInfoFeature::State& state, const std::optional<std::string>& readTime);

// Whether the application itself can update the model (Telink USB OTA with an
// update interface).
bool updatesInApp(const KeyboardModel* model);

struct UpdateCard {
  std::string headline;
  std::string detail;
  std::string buttonTitle;

  friend bool operator==(const UpdateCard&, const UpdateCard&) = default;
};
// Only while a newer release is known.
std::optional<UpdateCard> updateCard(const DeviceInfoFeature::State& state);

// MARK: Status tiles

// The battery tile's symbol, spoken value and footer.
std::string batterySymbol(const Loadable<VendorSnapshot>& vendor);
std::string batteryLabel(const Loadable<VendorSnapshot>& vendor);
// Red at 19 % and below.
bool isBatteryLow(int percent);
struct Footer {
  std::string text;
  std::optional<std::string> symbol;
  bool isSuccess = false;

  friend bool operator==(const Footer&, const Footer&) = default;
};
std::optional<Footer> batteryFooter(const VendorSnapshot& snapshot);

// "配置 1" and " / 3"; spoken "配置 1（共 3 个）".
std::pair<std::string, std::string> profileValue(const VendorSnapshot& snapshot,
                                                 const KeyboardModel& model);
std::string profileLabel(const Loadable<VendorSnapshot>& vendor, const KeyboardModel& model);

std::string effectName(const VendorSnapshot& snapshot, const KeyboardModel& model);
std::string effectLabel(const Loadable<VendorSnapshot>& vendor, const KeyboardModel& model);
// "随机颜色 · 亮度 中 · 速度 5 / 5"; the colour part only for an RGB model.
std::string lightingFooter(const VendorSnapshot& snapshot, const KeyboardModel& model);

// MARK: Detail rows

struct DetailValue {
  // A plain text (also the text beside a badge).
  std::string text{};
  bool monospaced = false;
  bool secondary = false;
  // Colour swatches with their texts instead of `text`.
  std::vector<LEDColor> swatches{};
  std::optional<std::pair<std::string, BadgeTone>> badge{};

  friend bool operator==(const DetailValue&, const DetailValue&) = default;
};

struct DetailRow {
  enum class Load { none, idle, loading, failed, loaded };

  std::string title;
  std::optional<std::string> id;
  std::optional<std::string> summary;
  // `none` for a value that needs no read; the others follow the value's
  // Loadable, `value` showing once it is loaded.
  Load load = Load::none;
  std::string failure;
  DetailValue value;

  friend bool operator==(const DetailRow&, const DetailRow&) = default;
};

struct DetailGroup {
  std::string title;
  std::vector<DetailRow> rows;

  friend bool operator==(const DetailGroup&, const DetailGroup&) = default;
};

// "设备", "当前配置档" (catalog models only) and "固件", with the rows each
// shows now.
std::vector<DetailGroup> detailGroups(const DeviceInfoFeature::State& state);

// MARK: Raw HID data

// "配置通道 0xFF1C", "键盘", … or the usage as "0x%04X/0x%02X".
std::string usageName(const HIDUsage& usage);
// "[#4=8B #5=64B]", "[]".
std::string sizeList(const std::map<std::uint8_t, int>& reports);

struct InterfaceBlock {
  std::string usages;
  std::string sizes;
  std::vector<std::string> collections;

  friend bool operator==(const InterfaceBlock&, const InterfaceBlock&) = default;
};
InterfaceBlock interfaceBlock(const HIDInterfaceSummary& interface);

struct DumpBlock {
  std::string label;
  std::string dump;

  friend bool operator==(const DumpBlock&, const DumpBlock&) = default;
};
// The battery block, the status block and every profile block of a read.
std::vector<DumpBlock> dumpBlocks(const VendorSnapshot& snapshot);

}  // namespace DeviceInfoPresentation

}  // namespace orvane
