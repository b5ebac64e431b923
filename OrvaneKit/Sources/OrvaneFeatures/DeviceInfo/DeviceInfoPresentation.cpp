/*
 * Turns a DeviceInfoFeature::State into plain texts, flags and small structs for the device
 * overview: the header card, the update card, the status-tile texts, grouped detail rows and raw
 * HID dumps. The public functions read only the state or a VendorSnapshot, so widgets just draw
 * what they return. Values that come from a read pass through loadingRow and loadOf, which turn a
 * Loadable into a load state, a failure text, a spoken summary and, once loaded, a value. Every
 * text that depends on a profile reads the active profile's block through activeBlock.
 */
#include "OrvaneFeatures/DeviceInfo/DeviceInfoPresentation.hpp"

#include <cstdio>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvaneFeatures/Support/HexDump.hpp"
#include "OrvaneFeatures/Support/LoadableSummary.hpp"
#include "OrvanePresentation/AutomationText.hpp"
#include "OrvanePresentation/DomainLabels.hpp"
#include "OrvanePresentation/LightingText.hpp"

namespace orvane::DeviceInfoPresentation {

namespace {

using State = DeviceInfoFeature::State;

// Formats one unsigned value into a 32-byte buffer, and snprintf truncates anything longer; for
// example format("%04X", 0x1A2B) gives "1A2B".
std::string format(const char* pattern, unsigned value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// Puts the separator only between parts, so an empty vector gives "" and a single part comes back
// unchanged.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) result += separator;
    result += parts[index];
  }
  return result;
}

// The active profile's block; a configuration that somehow lacks it shows an
// empty block rather than failing the overview.
ProfileConfig activeBlock(const VendorSnapshot& snapshot) {
  const auto& configuration = snapshot.configuration;
  // profile() gives an optional block, and a found block is returned as a copy, so callers may
  // keep it after the snapshot changes.
  if (auto block = configuration.profile(configuration.activeProfile)) return *block;
  ProfileConfig empty;
  empty.profile = configuration.activeProfile;
  return empty;
}

std::string versionText(std::uint16_t code) { return FirmwareVersion{code}.description(); }

// The checks run in this order, so a present value counts as loaded whatever isLoading() reports.
// A failure counts only when there is no value and no load in flight.
DetailRow::Load loadOf(const auto& loadable) {
  if (loadable.value() != nullptr) return DetailRow::Load::loaded;
  if (loadable.isLoading()) return DetailRow::Load::loading;
  if (loadable.failureMessage() != nullptr) return DetailRow::Load::failed;
  return DetailRow::Load::idle;
}

// A row whose value is read from `loadable`: `content` gives the loaded value
// and `text` its spoken form.
template <class T, class Content, class Text>
DetailRow loadingRow(std::string title, std::optional<std::string> id, const Loadable<T>& loadable,
                     Content content, Text text) {
  // Starts with an empty failure and a default value; the next two lines fill them only when the
  // Loadable has a message or a value.
  DetailRow row{
      std::move(title), std::move(id), loadableSummary(loadable, text), loadOf(loadable), "", {}};
  if (const std::string* message = loadable.failureMessage()) row.failure = *message;
  // content is called only when a value exists, so its lambda may read the snapshot without
  // checking for null.
  if (const T* value = loadable.value()) row.value = content(*value);
  return row;
}

DetailValue plain(std::string value) { return DetailValue{.text = std::move(value)}; }

// Joins the descriptions of all key locks with "、", and shows "无" when the profile has none.
std::string keyLockText(const ProfileConfig& profile) {
  std::vector<std::string> labels;
  for (const auto lock : profile.keyLocks()) labels.emplace_back(description(lock));
  return labels.empty() ? "无" : joined(labels, "、");
}

// A brightness of 2, for example, reads as the level's name followed by "（2 / 4）".
std::string brightnessText(const ProfileConfig& profile) {
  const int brightness = profile.brightness();
  return LightingText::brightnessName(brightness) + "（" + std::to_string(brightness) + " / 4）";
}

DetailGroup deviceGroup(const State& state, const KeyboardModel* model) {
  const KeyboardSummary& keyboard = state.keyboard;
  DetailGroup group{"设备", {}};
  auto& rows = group.rows;
  // An unknown model still gets the model row, with a note that only USB data is shown; the kind
  // and support rows need a catalog model.
  rows.push_back({"型号", "info.model", std::nullopt, DetailRow::Load::none, "",
                  plain(model ? model->name : "未适配型号（仅显示 USB 信息）")});
  if (model != nullptr) {
    rows.push_back({"类型", "info.kind", std::nullopt, DetailRow::Load::none, "",
                    plain(std::string(kindText(*model)) + " · " +
                          std::string(orvane::text(model->lighting)))});
    rows.push_back({"适配", "info.support", std::nullopt, DetailRow::Load::none, "",
                    plain(std::string(orvane::text(model->verification)))});
  }
  rows.push_back(
      {"产品名", std::nullopt, std::nullopt, DetailRow::Load::none, "", plain(keyboard.product)});
  rows.push_back({"制造商", std::nullopt, std::nullopt, DetailRow::Load::none, "",
                  plain(keyboard.manufacturer.empty() ? "—" : keyboard.manufacturer)});
  // Both IDs are zero-padded to four hex digits: vendor 0x1234 and product 0xAB give "0x1234 /
  // 0x00AB".
  char ids[32];
  std::snprintf(ids, sizeof ids, "0x%04X / 0x%04X", unsigned{keyboard.id.vendorID},
                unsigned{keyboard.id.productID});
  rows.push_back({"VID / PID", "info.vidpid", std::nullopt, DetailRow::Load::none, "", plain(ids)});
  // The location ID is printed as eight upper-case hex digits after the transport text.
  rows.push_back(
      {"连接", "info.connection", std::nullopt, DetailRow::Load::none, "",
       plain(transportText(keyboard) + " · Location 0x" + format("%08X", keyboard.id.locationID))});
  // The work mode is read from the vendor snapshot, so this row is shown only for wireless catalog
  // models. The same modeText lambda gives both the shown value and the spoken text, and shows "—"
  // while the snapshot has no status.
  if (model != nullptr && model->isWireless) {
    auto modeText = [](const VendorSnapshot& snapshot) {
      return snapshot.status ? orvane::text(snapshot.status->mode) : std::string("—");
    };
    rows.push_back(loadingRow(
        "工作模式", "info.mode", state.vendor,
        [&](const VendorSnapshot& snapshot) { return plain(modeText(snapshot)); }, modeText));
  }
  // The serial number is optional, and the row is left out when the device reports none.
  if (keyboard.serialNumber) {
    rows.push_back({"序列号", std::nullopt, std::nullopt, DetailRow::Load::none, "",
                    plain(*keyboard.serialNumber)});
  }
  return group;
}

DetailGroup profileGroup(const State& state, const KeyboardModel& model) {
  DetailGroup group{"当前配置档", {}};
  auto& rows = group.rows;
  // A row of the active profile whose value is a text.
  auto textRow = [&](std::string title, std::string id, auto describe) {
    // The lambdas capture describe and spoken by reference, which holds because loadingRow calls
    // them before textRow returns.
    auto spoken = [&](const VendorSnapshot& snapshot) { return describe(activeBlock(snapshot)); };
    return loadingRow(
        std::move(title), std::move(id), state.vendor,
        [&](const VendorSnapshot& snapshot) { return plain(spoken(snapshot)); }, spoken);
  };
  // Brightness applies to any lit model, while the colour row below is only for RGB lighting.
  if (model.lighting != KeyboardModel::Lighting::none) {
    rows.push_back(textRow("背光亮度", "info.brightness", brightnessText));
  }
  if (model.lighting == KeyboardModel::Lighting::rgb) {
    rows.push_back(loadingRow(
        "灯效颜色", "info.color", state.vendor,
        [](const VendorSnapshot& snapshot) {
          const ProfileConfig profile = activeBlock(snapshot);
          // A random colour is shown as text, while a fixed colour is shown as one swatch and
          // spoken through its description.
          if (profile.randomColor()) return plain("随机颜色");
          return DetailValue{.swatches = {profile.color()}};
        },
        [](const VendorSnapshot& snapshot) {
          const ProfileConfig profile = activeBlock(snapshot);
          return profile.randomColor() ? std::string("随机颜色") : profile.color().description();
        }));
  }
  if (model.hasSleepSettings) {
    rows.push_back(textRow("一级休眠", "info.sleep", [](const ProfileConfig& profile) {
      return AutomationText::sleepText(profile.sleepSeconds());
    }));
    rows.push_back(textRow("二级休眠", "info.deepSleep", [](const ProfileConfig& profile) {
      return AutomationText::deepSleepText(profile.deepSleepMinutes());
    }));
  }
  rows.push_back(textRow("回报率档位", "info.polling", [](const ProfileConfig& profile) {
    return LightingText::rateText(profile);
  }));
  rows.push_back(textRow("按键锁定", "info.keyLocks", keyLockText));
  // The indicator row is built by hand because its value is a list of swatches. It has no id or
  // summary, but it keeps the same load state and failure as the other vendor rows.
  if (model.isWireless) {
    DetailRow indicator{"指示灯颜色", std::nullopt, std::nullopt, loadOf(state.vendor), "", {}};
    if (const std::string* message = state.vendor.failureMessage()) indicator.failure = *message;
    if (const VendorSnapshot* snapshot = state.vendor.value()) {
      // The swatches are filled only once the vendor read has a value; before that the row keeps
      // an empty swatch list.
      const auto slots = activeBlock(*snapshot).colorSlots();
      indicator.value.swatches.assign(slots.begin(), slots.end());
    }
    rows.push_back(std::move(indicator));
  }
  return group;
}

DetailGroup firmwareGroup(const State& state, const KeyboardModel* model) {
  const std::uint16_t release = state.keyboard.releaseNumber;
  DetailGroup group{"固件", {}};
  auto& rows = group.rows;
  // The running version comes from bcdDevice and needs no read. A release of 0x0105 also shows
  // "(bcdDevice 0x0105)" beside its parsed version.
  rows.push_back({"运行版本", "info.firmware", std::nullopt, DetailRow::Load::none, "",
                  plain(versionText(release) + "  (bcdDevice 0x" + format("%04X", release) + ")")});
  // OTA models show the image CRC read into state.firmware. Other catalog models show their
  // upgrade family instead, and an unknown model shows neither row.
  if (model != nullptr && model->ota) {
    auto crc = [](const DeviceFirmwareStatus& status) { return format("0x%08X", status.crc); };
    rows.push_back(loadingRow(
        "镜像 CRC", "info.crc", state.firmware,
        [&](const DeviceFirmwareStatus& status) {
          return DetailValue{.text = crc(status), .monospaced = true};
        },
        crc));
  } else if (model != nullptr) {
    rows.push_back({"升级方式", "info.firmwareFamily", std::nullopt, DetailRow::Load::none, "",
                    plain(std::string(orvane::text(model->firmwareFamily)))});
  }
  // The badge says 可升级 only when updateAvailable() is exactly true; false or no answer both give
  // 已是最新.
  const bool newer = state.updateAvailable() == std::optional<bool>(true);
  using Release = std::optional<FirmwareRelease>;
  rows.push_back(loadingRow(
      "云端最新", "info.latest", state.latestRelease,
      [&](const Release& latest) {
        // An empty optional means the catalog has been read but has no release for this model, and
        // this case gets secondary text with no badge.
        if (!latest) return DetailValue{.text = "目录中没有该型号的固件", .secondary = true};
        return DetailValue{.text = latest->versionName() + "  (" + latest->name() + ")",
                           .badge = newer ? std::pair{std::string("可升级"), BadgeTone::accent}
                                          : std::pair{std::string("已是最新"), BadgeTone::success}};
      },
      [&](const Release& latest) -> std::string {
        if (!latest) return "目录中没有该型号的固件";
        return latest->versionName() + "  (" + latest->name() + ") " +
               (newer ? "可升级" : "已是最新");
      }));
  return group;
}

}  // namespace

// MARK: Header card

Header header(const State& state, const std::optional<std::string>& readTime) {
  // The snapshot is null until the vendor read has loaded, and the lighting and mode parts below
  // fall back when it is.
  const KeyboardModel* model = state.model();
  const VendorSnapshot* snapshot = state.vendor.value();
  Header result;
  result.title = model ? model->name : state.keyboard.product;
  // The manufacturer comes first and falls back to "ORVANE" when the USB string is empty; the
  // serial number and read time follow only when present.
  std::vector<std::string> parts{state.keyboard.manufacturer.empty() ? "ORVANE"
                                                                     : state.keyboard.manufacturer};
  if (state.keyboard.serialNumber) parts.push_back("序列号 " + *state.keyboard.serialNumber);
  // The read time needs both a lastUpdated in the state and a caller-formatted time.
  if (state.lastUpdated && readTime) parts.push_back("读取于 " + *readTime);
  result.subtitle = joined(parts, " · ");
  result.showsPreview = model != nullptr;
  // Lighting is taken from the active profile only for a lit catalog model with a loaded snapshot,
  // and is left at its default otherwise.
  if (model != nullptr && model->hasLighting() && snapshot != nullptr) {
    const ProfileConfig profile = activeBlock(*snapshot);
    result.lighting.brightness = profile.brightness();
    // A fixed colour is passed to the preview only when the profile is not random and its effect
    // is not one of the multicolour effects. Otherwise lighting.color keeps its default.
    if (!profile.randomColor() &&
        !LitKeyboardModel::multicolorEffects().contains(profile.effect())) {
      result.lighting.color = profile.color();
    }
  }
  if (state.isConnected) {
    result.connectionText = "已连接";
    result.connectionTone = BadgeTone::success;
    result.connectionSymbol = "circle.fill";
  } else {
    result.connectionText = "已断开";
    result.connectionTone = BadgeTone::warning;
    result.connectionSymbol = "cable.connector.slash";
  }
  // Shows the reported work mode when the snapshot has a status, and otherwise the USB transport
  // text.
  result.modeText = snapshot != nullptr && snapshot->status ? orvane::text(snapshot->status->mode)
                                                            : transportText(state.keyboard);
  return result;
}

bool updatesInApp(const KeyboardModel* model) {
  return model != nullptr && model->supportsFirmwareUpdate();
}

std::optional<UpdateCard> updateCard(const State& state) {
  // Everything below runs only when updateAvailable() is exactly true. The double dereference
  // relies on that case having a loaded latestRelease that holds a release.
  if (state.updateAvailable() != std::optional<bool>(true)) return std::nullopt;
  // Both the headline and the detail read from this release, along with the device's current
  // version.
  const FirmwareRelease& release = **state.latestRelease.value();
  const bool inApp = updatesInApp(state.model());
  return UpdateCard{"有新固件 " + release.versionName(),
                    "当前 " + versionText(state.keyboard.releaseNumber) + " · " +
                        (inApp ? "来自 ORVANE 官方升级目录，刷写前会校验 MD5 与 CRC"
                               : "需用官方 Windows 升级程序升级"),
                    inApp ? "前往升级" : "查看升级方式"};
}

// MARK: Status tiles

std::string batterySymbol(const Loadable<VendorSnapshot>& vendor) {
  const VendorSnapshot* snapshot = vendor.value();
  // Shows the charging symbol only when a loaded snapshot has battery data in the Charging state.
  // Any other state, or no data, shows the plain battery symbol.
  const bool charging = snapshot != nullptr && snapshot->battery &&
                        snapshot->battery->charging.is<BatteryCharging::Charging>();
  return charging ? "battery.100percent.bolt" : "battery.75percent";
}

std::string batteryLabel(const Loadable<VendorSnapshot>& vendor) {
  // loadableSummary handles the states before loading. A loaded snapshot at 80 % while charging
  // reads "80% 充电中", and one without battery data reads "未知".
  return loadableSummary(vendor, [](const VendorSnapshot& snapshot) -> std::string {
    if (!snapshot.battery) return "未知";
    return std::to_string(snapshot.battery->percent) + "%" +
           (snapshot.battery->charging.is<BatteryCharging::Charging>() ? " 充电中" : "");
  });
}

// The threshold is inclusive: 19 is low and 20 is not.
bool isBatteryLow(int percent) { return percent <= 19; }

std::optional<Footer> batteryFooter(const VendorSnapshot& snapshot) {
  if (!snapshot.battery) return std::nullopt;
  const auto& charging = snapshot.battery->charging;
  // Charging and NotCharging have fixed footers; any other state shows its raw state number with a
  // question-mark symbol.
  if (charging.is<BatteryCharging::Charging>()) return Footer{"正在充电", "bolt.fill", true};
  if (charging.is<BatteryCharging::NotCharging>()) {
    return Footer{"未充电", "battery.75percent", false};
  }
  return Footer{"状态 " + std::to_string(charging.as<BatteryCharging::Other>()->state),
                "questionmark.circle", false};
}

std::pair<std::string, std::string> profileValue(const VendorSnapshot& snapshot,
                                                 const KeyboardModel& model) {
  // The value is split into the large part and the dimmer " / count" suffix; for the spoken form,
  // see profileLabel.
  return {"配置 " + AutomationText::plusOne(snapshot.configuration.activeProfile),
          " / " + std::to_string(model.profileCount)};
}

std::string profileLabel(const Loadable<VendorSnapshot>& vendor, const KeyboardModel& model) {
  return loadableSummary(vendor, [&](const VendorSnapshot& snapshot) {
    return "配置 " + AutomationText::plusOne(snapshot.configuration.activeProfile) + "（共 " +
           std::to_string(model.profileCount) + " 个）";
  });
}

std::string effectName(const VendorSnapshot& snapshot, const KeyboardModel& model) {
  return orvane::effectName(model, activeBlock(snapshot).effect());
}

std::string effectLabel(const Loadable<VendorSnapshot>& vendor, const KeyboardModel& model) {
  return loadableSummary(vendor, [&](const VendorSnapshot& snapshot) {
    return effectName(snapshot, model) + " · 速度 " +
           AutomationText::speedText(activeBlock(snapshot).speed());
  });
}

std::string lightingFooter(const VendorSnapshot& snapshot, const KeyboardModel& model) {
  const ProfileConfig profile = activeBlock(snapshot);
  std::string text;
  // The colour part, random or a description, appears only for RGB models; brightness and speed
  // are always listed.
  if (model.hasRGB()) {
    text =
        (profile.randomColor() ? std::string("随机颜色") : profile.color().description()) + " · ";
  }
  return text + "亮度 " + AutomationText::brightnessName(profile.brightness()) + " · 速度 " +
         AutomationText::speedText(profile.speed());
}

// MARK: Detail rows

std::vector<DetailGroup> detailGroups(const State& state) {
  const KeyboardModel* model = state.model();
  // The groups come in the order device, current profile (catalog models only), then firmware. The
  // view matches them to its sections by their titles.
  std::vector<DetailGroup> groups{deviceGroup(state, model)};
  if (model != nullptr) groups.push_back(profileGroup(state, *model));
  groups.push_back(firmwareGroup(state, model));
  return groups;
}

// MARK: Raw HID data

std::string usageName(const HIDUsage& usage) {
  // The two vendor pages match on the page alone, whatever their usage; the generic pages need
  // page and usage to match. Anything else falls back to usage.description().
  if (usage.page == 0xFF1C) return "配置通道 0xFF1C";
  if (usage.page == 0xFFEF) return "OTA 通道 0xFFEF";
  if (usage.page == 0x0001 && usage.usage == 0x02) return "鼠标";
  if (usage.page == 0x0001 && usage.usage == 0x80) return "系统控制";
  if (usage.page == 0x0001 && usage.usage == 0x06) return "键盘";
  if (usage.page == 0x000C && usage.usage == 0x01) return "多媒体";
  return usage.description();
}

std::string sizeList(const std::map<std::uint8_t, int>& reports) {
  std::vector<std::string> entries;
  // std::map walks report IDs in ascending order, so the list is sorted, and an empty map gives
  // "[]".
  for (const auto& [id, size] : reports) {
    entries.push_back("#" + std::to_string(id) + "=" + std::to_string(size) + "B");
  }
  return "[" + joined(entries, " ") + "]";
}

InterfaceBlock interfaceBlock(const HIDInterfaceSummary& interface) {
  std::vector<std::string> names;
  for (const auto& usage : interface.usages) names.push_back(usageName(usage));
  InterfaceBlock block{joined(names, " · "),
                       "最大报文 输入 " + std::to_string(interface.maxInputReportSize) +
                           " / 输出 " + std::to_string(interface.maxOutputReportSize) + " / 特征 " +
                           std::to_string(interface.maxFeatureReportSize) + " 字节",
                       {}};
  // Each collection line is indented by two spaces and lists its input, output and feature report
  // sizes through sizeList.
  for (const auto& collection : interface.collections) {
    block.collections.push_back("  集合 " + collection.usage.description() + "  in" +
                                sizeList(collection.inputReports) + " out" +
                                sizeList(collection.outputReports) + " feat" +
                                sizeList(collection.featureReports));
  }
  return block;
}

std::vector<DumpBlock> dumpBlocks(const VendorSnapshot& snapshot) {
  // The dumps show 16 bytes per row. The battery and status blocks appear only when present,
  // followed by one block per stored profile in stored order.
  constexpr int kRow = 16;
  std::vector<DumpBlock> blocks;
  if (snapshot.battery) blocks.push_back({"0x1A 电量", hexDump(snapshot.battery->raw, kRow)});
  if (snapshot.status) blocks.push_back({"0x1D 设备信息", hexDump(snapshot.status->raw, kRow)});
  for (const auto& profile : snapshot.configuration.profiles) {
    // The offset is the profile number times 64 in three hex digits: profile 2 gives 128, shown as
    // "0x080".
    blocks.push_back({"0x05 配置档 " + AutomationText::plusOne(profile.profile) + "（偏移 0x" +
                          format("%03X", static_cast<unsigned>(profile.profile) * 64u) + "）",
                      hexDump(profile.raw, kRow)});
  }
  return blocks;
}

}  // namespace orvane::DeviceInfoPresentation
