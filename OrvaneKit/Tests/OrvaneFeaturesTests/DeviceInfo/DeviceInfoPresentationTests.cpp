/*
 * Checks the device-info presentation layer against hand-built states made with the shared test
 * data helpers. Each test fills a DeviceInfoFeature::State or a VendorSnapshot, setting the
 * Loadable slots for the vendor read, firmware status and latest release to idle, loading, loaded
 * or failed. It then compares what the presentation functions return. The detail-group tests
 * flatten every group into text with the two `lines` helpers, so one vector comparison covers
 * group order, row order, identifiers, summaries, load states and value decorations. The remaining
 * tests cover the header, the update card, the battery, profile and lighting tile texts, HID
 * interface descriptions and raw dumps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/DeviceInfo/DeviceInfoPresentation.hpp"
#include "OrvaneFeatures/Support/Result.hpp"
#include "OrvaneFeaturesTests/DeviceInfo/DeviceInfoTestData.hpp"

namespace orvane::testing::deviceinfopresentation {
namespace {

namespace P = DeviceInfoPresentation;
using State = DeviceInfoFeature::State;
using Release = std::optional<FirmwareRelease>;

// One line per row: title, identifier, summary and what the value shows.
std::vector<std::string> lines(const P::DetailGroup& group) {
  // The "# " prefix marks where each group starts, so a group that detailGroups leaves out shows
  // up as a missing heading in the flattened vector.
  std::vector<std::string> result{"# " + group.title};
  for (const auto& row : group.rows) {
    std::string value;
    // A row that is idle, loading or failed prints a marker instead of its value, and a failed row
    // carries its failure text inside the marker. Every other load state falls to the default
    // branch and prints the value with its decorations.
    switch (row.load) {
      case P::DetailRow::Load::idle:
        value = "<idle>";
        break;
      case P::DetailRow::Load::loading:
        value = "<loading>";
        break;
      case P::DetailRow::Load::failed:
        value = "<failed " + row.failure + ">";
        break;
      default:
        value = row.value.text;
        // Each swatch is appended in order as its description in brackets, so three indicator
        // colours give "[#FF0000][#008000][#000001]".
        for (const auto& color : row.value.swatches) value += "[" + color.description() + "]";
        // The decorations are appended in a fixed order: badge in braces, then mono, then
        // secondary. The expected strings depend on this order.
        if (row.value.badge) value += " {" + row.value.badge->first + "}";
        if (row.value.monospaced) value += " (mono)";
        if (row.value.secondary) value += " (secondary)";
    }
    // A row with no identifier or no summary prints "-" in that column. An empty value still
    // prints, so an empty serial number gives a line ending in "| ".
    result.push_back(row.title + " | " + row.id.value_or("-") + " | " + row.summary.value_or("-") +
                     " | " + value);
  }
  return result;
}

// Groups are concatenated in the order detailGroups returns them. A state whose groups omit the
// configuration group, such as the uncatalogued keyboard, simply has no "# 当前配置档" line.
std::vector<std::string> lines(const State& state) {
  std::vector<std::string> result;
  for (const auto& group : P::detailGroups(state)) {
    const auto part = lines(group);
    result.insert(result.end(), part.begin(), part.end());
  }
  return result;
}

// Starts from a profile block with effect 3, brightness 2 and colour #123456, then patches raw
// bytes. The expected rows show the result: locks WIN and ALT+ESC, three indicator colours, a 300
// s first sleep and polling values 1 and 2.
ProfileConfig detailedBlock() {
  ProfileConfig block = profileBlock(0, 3, 2, {0x12, 0x34, 0x56});
  block.raw[22] = 0b1000'0001;  // WIN and ALT+ESC
  block.raw[25] = 0xFF;         // indicator colours
  block.raw[29] = 0x80;
  block.raw[33] = 0x01;
  block.raw[34] = 0x2C;  // 300 s
  block.raw[35] = 0x01;
  block.raw[53] = 1;
  block.raw[54] = 2;
  return block;
}

TEST(DeviceInfoDetailRows, AWirelessCatalogKeyboardShowsEveryRow) {
  State state(wirelessKeyboard());
  state.keyboard.serialNumber = "SN-001";
  VendorSnapshot read = snapshot();
  read.configuration = KeyboardConfiguration::decode(0, {detailedBlock()});
  state.vendor = Loadable<VendorSnapshot>::loaded(read);
  state.firmware = Loadable<DeviceFirmwareStatus>::loaded(DeviceFirmwareStatus{0x116, 0xCFE1A03E});
  // Release "0117" is newer than the running 0x116, so the latest-release row ends with the
  // upgrade badge in braces.
  state.latestRelease = Loadable<Release>::loaded(release("0117"));
  EXPECT_EQ(lines(state),
            (std::vector<std::string>{
                "# 设备",
                "型号 | info.model | - | QV TAROK 75",
                "类型 | info.kind | - | 无线键盘 · RGB 背光",
                "适配 | info.support | - | 已在真机验证",
                "产品名 | - | - | TAROK 75",
                "制造商 | - | - | ORVANE",
                "VID / PID | info.vidpid | - | 0x046A / 0x01E2",
                "连接 | info.connection | - | USB · Location 0x03100000",
                "工作模式 | info.mode | 无线（模式值 2） | 无线（模式值 2）",
                "序列号 | - | - | SN-001",
                "# 当前配置档",
                "背光亮度 | info.brightness | 中（2 / 4） | 中（2 / 4）",
                "灯效颜色 | info.color | #123456 | [#123456]",
                "一级休眠 | info.sleep | 300 秒 | 300 秒",
                "二级休眠 | info.deepSleep | 不休眠 | 不休眠",
                "回报率档位 | info.polling | 有线 1 · 无线 2（原始值，对应频率未确认） | "
                "有线 1 · 无线 2（原始值，对应频率未确认）",
                "按键锁定 | info.keyLocks | WIN、ALT+ESC | WIN、ALT+ESC",
                "指示灯颜色 | - | - | [#FF0000][#008000][#000001]",
                "# 固件",
                "运行版本 | info.firmware | - | 0.1.1.6  (bcdDevice 0x0116)",
                "镜像 CRC | info.crc | 0xCFE1A03E | 0xCFE1A03E (mono)",
                "云端最新 | info.latest | 0.1.1.7  (QV_TAROK75_WIRELESS_1) 可升级 | "
                "0.1.1.7  (QV_TAROK75_WIRELESS_1) {可升级}",
            }));
}

// Each case changes one model or read outcome, and SCOPED_TRACE names the failing case in the test
// output.
TEST(DeviceInfoDetailRows, RowsFollowTheModelAndTheReads) {
  struct Case {
    const char* name;
    State state;
    std::vector<std::string> expected;
  };
  State wired(wiredKeyboard());
  // An empty transport string makes the connection row say the transport is unknown, while the
  // location ID still prints.
  wired.keyboard.transport = "";
  // While the vendor read is loading, the configuration group shows only the rows listed in the
  // expected output, each with the summary "读取中" and a "<loading>" value.
  wired.vendor = Loadable<VendorSnapshot>::loading();
  // A loaded but empty release means the catalog has nothing for this model, which the expected
  // output shows as secondary text.
  wired.latestRelease = Loadable<Release>::loaded(std::nullopt);

  State unknown(unknownKeyboard());
  // The serial row still appears with an empty value, and the release number alone drives the
  // running-version row.
  unknown.keyboard.serialNumber = "";
  unknown.keyboard.releaseNumber = 0x0117;
  // A failed catalog read puts its message both in the summary column and inside the failure
  // marker.
  unknown.latestRelease = Loadable<Release>::failed("目录读取失败");

  State random(wirelessKeyboard());
  VendorSnapshot read = snapshot();
  // Without the status block the mode row falls back to "—".
  read.status.reset();
  // With the random flag set the colour row reads "随机颜色" even though the colour bytes are zero.
  // Brightness 7 is printed as "7（7 / 4）", past the four-step scale.
  read.configuration =
      KeyboardConfiguration::decode(0, {profileBlock(0, 3, 7, {0, 0, 0}, /*random*/ true)});
  random.vendor = Loadable<VendorSnapshot>::loaded(read);
  // A failed firmware-status read fails only the CRC row; the running version still comes from the
  // USB release number.
  random.firmware = Loadable<DeviceFirmwareStatus>::failed("读取超时");
  // The expected output shows the "已是最新" badge for this release string, so it is not offered as an
  // upgrade.
  random.latestRelease = Loadable<Release>::loaded(release("zz"));

  // A wireless model without lighting or sleep settings.
  State plain(wirelessKeyboard());
  // Changing only the product ID picks a model without backlight, while the USB product name and
  // manufacturer stay the same.
  plain.keyboard.id.productID = 0x01AB;
  // With the vendor read failed, the configuration group keeps only the polling, key-lock and
  // indicator rows, each failed with the same message. The latest release stays idle, giving "—"
  // and "<idle>".
  plain.vendor = Loadable<VendorSnapshot>::failed("键盘没有响应");

  // The note above the rows gives the same message: every row still shows
  // it whole, and speaks it.
  State noted = plain;
  // Setting the same message as the refresh error changes nothing in the rows; only the failed
  // catalog read alters the last line against the plain case.
  noted.refreshError = "键盘没有响应";
  noted.latestRelease = Loadable<Release>::failed("目录读取失败");

  const std::vector<Case> cases{
      {"wired, first read running",
       wired,
       {"# 设备", "型号 | info.model | - | QV BOARD 8.0 TKL RGB",
        "类型 | info.kind | - | 有线键盘 · RGB 背光",
        "适配 | info.support | - | 按官方驱动适配，未经真机验证", "产品名 | - | - | QV BOARD 8.0",
        "制造商 | - | - | —", "VID / PID | info.vidpid | - | 0x046A / 0x00B7",
        "连接 | info.connection | - | 连接方式未知 · Location 0x01200000", "# 当前配置档",
        "背光亮度 | info.brightness | 读取中 | <loading>",
        "灯效颜色 | info.color | 读取中 | <loading>",
        "回报率档位 | info.polling | 读取中 | <loading>",
        "按键锁定 | info.keyLocks | 读取中 | <loading>", "# 固件",
        "运行版本 | info.firmware | - | 0.1.0.2  (bcdDevice 0x0102)",
        "升级方式 | info.firmwareFamily | - | Sonix SN32F2xx ISP",
        "云端最新 | info.latest | 目录中没有该型号的固件 | 目录中没有该型号的固件 (secondary)"}},
      {"not in the catalog",
       unknown,
       {"# 设备", "型号 | info.model | - | 未适配型号（仅显示 USB 信息）",
        "产品名 | - | - | Some Keyboard", "制造商 | - | - | —",
        "VID / PID | info.vidpid | - | 0x1234 / 0x9999",
        "连接 | info.connection | - | 连接方式未知 · Location 0x02000000", "序列号 | - | - | ",
        "# 固件", "运行版本 | info.firmware | - | 0.1.1.7  (bcdDevice 0x0117)",
        "云端最新 | info.latest | 目录读取失败 | <failed 目录读取失败>"}},
      {"random colour, no status block, unreadable version",
       random,
       {"# 设备",
        "型号 | info.model | - | QV TAROK 75",
        "类型 | info.kind | - | 无线键盘 · RGB 背光",
        "适配 | info.support | - | 已在真机验证",
        "产品名 | - | - | TAROK 75",
        "制造商 | - | - | ORVANE",
        "VID / PID | info.vidpid | - | 0x046A / 0x01E2",
        "连接 | info.connection | - | USB · Location 0x03100000",
        "工作模式 | info.mode | — | —",
        "# 当前配置档",
        "背光亮度 | info.brightness | 7（7 / 4） | 7（7 / 4）",
        "灯效颜色 | info.color | 随机颜色 | 随机颜色",
        "一级休眠 | info.sleep | 不休眠 | 不休眠",
        "二级休眠 | info.deepSleep | 不休眠 | 不休眠",
        "回报率档位 | info.polling | 有线 0 · 无线 0（原始值，对应频率未确认） | "
        "有线 0 · 无线 0（原始值，对应频率未确认）",
        "按键锁定 | info.keyLocks | 无 | 无",
        "指示灯颜色 | - | - | [#000000][#000000][#000000]",
        "# 固件",
        "运行版本 | info.firmware | - | 0.1.1.6  (bcdDevice 0x0116)",
        "镜像 CRC | info.crc | 读取超时 | <failed 读取超时>",
        "云端最新 | info.latest | 0.1.1.7  (QV_TAROK75_WIRELESS_1) 已是最新 | "
        "0.1.1.7  (QV_TAROK75_WIRELESS_1) {已是最新}"}},
      {"no lighting, no sleep settings, failed read",
       plain,
       {"# 设备", "型号 | info.model | - | QV BOARD 2.0 FL NBL Wireless",
        "类型 | info.kind | - | 无线键盘 · 无背光",
        "适配 | info.support | - | 按官方驱动适配，未经真机验证", "产品名 | - | - | TAROK 75",
        "制造商 | - | - | ORVANE", "VID / PID | info.vidpid | - | 0x046A / 0x01AB",
        "连接 | info.connection | - | USB · Location 0x03100000",
        "工作模式 | info.mode | 键盘没有响应 | <failed 键盘没有响应>", "# 当前配置档",
        "回报率档位 | info.polling | 键盘没有响应 | <failed 键盘没有响应>",
        "按键锁定 | info.keyLocks | 键盘没有响应 | <failed 键盘没有响应>",
        "指示灯颜色 | - | - | <failed 键盘没有响应>", "# 固件",
        "运行版本 | info.firmware | - | 0.1.1.6  (bcdDevice 0x0116)",
        "升级方式 | info.firmwareFamily | - | 官方无线升级程序（DOWNLOAD）",
        "云端最新 | info.latest | — | <idle>"}},
      {"failed read, its message also in the note",
       noted,
       {"# 设备", "型号 | info.model | - | QV BOARD 2.0 FL NBL Wireless",
        "类型 | info.kind | - | 无线键盘 · 无背光",
        "适配 | info.support | - | 按官方驱动适配，未经真机验证", "产品名 | - | - | TAROK 75",
        "制造商 | - | - | ORVANE", "VID / PID | info.vidpid | - | 0x046A / 0x01AB",
        "连接 | info.connection | - | USB · Location 0x03100000",
        "工作模式 | info.mode | 键盘没有响应 | <failed 键盘没有响应>", "# 当前配置档",
        "回报率档位 | info.polling | 键盘没有响应 | <failed 键盘没有响应>",
        "按键锁定 | info.keyLocks | 键盘没有响应 | <failed 键盘没有响应>",
        "指示灯颜色 | - | - | <failed 键盘没有响应>", "# 固件",
        "运行版本 | info.firmware | - | 0.1.1.6  (bcdDevice 0x0116)",
        "升级方式 | info.firmwareFamily | - | 官方无线升级程序（DOWNLOAD）",
        "云端最新 | info.latest | 目录读取失败 | <failed 目录读取失败>"}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(lines(item.state), item.expected);
  }
}

TEST(DeviceInfoDetailRows, AReceiverIsNamedAsOne) {
  State state(wirelessKeyboard());
  state.keyboard.id.productID = 0x01E4;  // the TAROK 75's receiver
  // rows[1] is the kind row of the device group, so this checks the type text for the receiver's
  // product ID.
  EXPECT_EQ(P::detailGroups(state)[0].rows[1].value.text, "2.4G 接收器 · RGB 背光");
}

TEST(DeviceInfoHeader, TitleSubtitleBadgesAndPreview) {
  State state(wirelessKeyboard());
  // With no time string and no vendor read, the subtitle is just the manufacturer and the preview
  // has no colour and brightness 0.
  auto header = P::header(state, std::nullopt);
  EXPECT_EQ(header.title, "QV TAROK 75");
  EXPECT_EQ(header.subtitle, "ORVANE");
  EXPECT_TRUE(header.showsPreview);
  EXPECT_EQ(header.lighting, (LitKeyboardModel::Lighting{std::nullopt, 0}));
  EXPECT_EQ(header.connectionText, "已连接");
  EXPECT_EQ(header.connectionTone, BadgeTone::success);
  EXPECT_EQ(header.modeText, "USB");

  state.keyboard.serialNumber = "";
  // Once lastUpdated is set, the subtitle adds the serial label and the given time. The empty
  // serial leaves the double space before "·".
  state.lastUpdated = std::chrono::sys_seconds{};
  state.isConnected = false;
  state.vendor = Loadable<VendorSnapshot>::loaded(snapshot());
  header = P::header(state, "14:05");
  EXPECT_EQ(header.subtitle, "ORVANE · 序列号  · 读取于 14:05");
  EXPECT_EQ(header.connectionText, "已断开");
  EXPECT_EQ(header.connectionTone, BadgeTone::warning);
  EXPECT_EQ(header.connectionSymbol, "cable.connector.slash");
  EXPECT_EQ(header.modeText, "无线（模式值 2）");
  // The lighting now comes from the snapshot's decoded profile: colour #123456 at brightness 2.
  EXPECT_EQ(header.lighting, (LitKeyboardModel::Lighting{LEDColor{0x12, 0x34, 0x56}, 2}));

  // The badge follows the attachment alone: a read this user was refused
  // leaves an attached keyboard "已连接" (the note says what failed).
  State refused(wirelessKeyboard());
  // The refusal text is the user-facing message of an access-denied error, placed in both the
  // vendor read and the refresh error.
  const std::string reason = Error(OrvaneError::accessDenied()).userFacingMessage();
  refused.vendor = Loadable<VendorSnapshot>::failed(reason);
  refused.refreshError = reason;
  header = P::header(refused, std::nullopt);
  EXPECT_EQ(header.connectionText, "已连接");
  EXPECT_EQ(header.connectionTone, BadgeTone::success);
  EXPECT_EQ(header.connectionSymbol, "circle.fill");

  State unknown(unknownKeyboard());
  header = P::header(unknown, std::nullopt);
  // For an uncatalogued keyboard the title is the USB product name, the preview is hidden and the
  // mode text says the transport is unknown.
  EXPECT_EQ(header.title, "Some Keyboard");
  EXPECT_EQ(header.subtitle, "ORVANE");
  EXPECT_FALSE(header.showsPreview);
  EXPECT_EQ(header.modeText, "连接方式未知");
}

TEST(DeviceInfoHeader, MulticolourEffectsAndRandomColourPreviewManyHues) {
  struct Case {
    ProfileConfig block;
    std::optional<LEDColor> color;
  };
  const LEDColor red{0xFF, 0, 0};
  // Only effect 3 without the random flag keeps the block's red. Effects 1, 8 and 10, and the
  // random flag, clear the colour. Brightness 4 is kept in every case.
  const std::vector<Case> cases{
      {profileBlock(0, 3, 4, red), red},
      {profileBlock(0, 1, 4, red), std::nullopt},
      {profileBlock(0, 8, 4, red), std::nullopt},
      {profileBlock(0, 10, 4, red), std::nullopt},
      {profileBlock(0, 3, 4, red, true), std::nullopt},
  };
  for (const auto& item : cases) {
    State state(wirelessKeyboard());
    VendorSnapshot read = snapshot();
    read.configuration = KeyboardConfiguration::decode(0, {item.block});
    state.vendor = Loadable<VendorSnapshot>::loaded(read);
    EXPECT_EQ(P::header(state, std::nullopt).lighting, (LitKeyboardModel::Lighting{item.color, 4}));
  }
  // Without backlight the preview stays dark whatever the block says.
  State plain(wirelessKeyboard());
  plain.keyboard.id.productID = 0x01AB;
  plain.vendor = Loadable<VendorSnapshot>::loaded(snapshot());
  EXPECT_EQ(P::header(plain, std::nullopt).lighting, (LitKeyboardModel::Lighting{std::nullopt, 0}));
}

TEST(DeviceInfoUpdateCard, ShownOnlyForANewerReleaseWithTheRightWording) {
  State state(wirelessKeyboard());
  state.latestRelease = Loadable<Release>::loading();
  // A loading release gives no card, and the next line shows that a release equal to the running
  // version gives none either.
  EXPECT_EQ(P::updateCard(state), std::nullopt);
  state.latestRelease = Loadable<Release>::loaded(release("0116"));
  EXPECT_EQ(P::updateCard(state), std::nullopt);
  state.latestRelease = Loadable<Release>::loaded(release("0117"));
  EXPECT_EQ(P::updateCard(state),
            (P::UpdateCard{"有新固件 0.1.1.7",
                           "当前 0.1.1.6 · 来自 ORVANE 官方升级目录，刷写前会校验 MD5 与 CRC",
                           "前往升级"}));
  // Whatever the keyboard's own reads gave: the card follows the release.
  const std::string reason = Error(OrvaneError::accessDenied()).userFacingMessage();
  State refused = state;
  refused.vendor = Loadable<VendorSnapshot>::failed(reason);
  refused.firmware = Loadable<DeviceFirmwareStatus>::failed(reason);
  refused.refreshError = reason;
  // The card built from failed vendor and firmware reads equals the one built from the untouched
  // state.
  EXPECT_EQ(P::updateCard(refused), P::updateCard(state));
  State unknown(unknownKeyboard());
  unknown.latestRelease = Loadable<Release>::loaded(release("0117"));
  EXPECT_EQ(P::updateCard(unknown),
            (P::UpdateCard{"有新固件 0.1.1.7", "当前 0.0.0.0 · 需用官方 Windows 升级程序升级",
                           "查看升级方式"}));
}

TEST(DeviceInfoTiles, BatteryProfileAndLightingTexts) {
  const KeyboardModel& tarok = *KeyboardModel::findRow(0x046A, 0x01E2);
  const KeyboardModel& single = *KeyboardModel::findRow(0x046A, 0x00B4);
  VendorSnapshot read = snapshot(80);
  read.battery->charging = BatteryCharging::charging();
  auto vendor = Loadable<VendorSnapshot>::loaded(read);
  EXPECT_EQ(P::batteryLabel(vendor), "80% 充电中");
  EXPECT_EQ(P::batterySymbol(vendor), "battery.100percent.bolt");
  // The third Footer field is true for charging. An unrecognised status code such as 5 prints raw
  // with a question-mark symbol and false.
  EXPECT_EQ(P::batteryFooter(read), (P::Footer{"正在充电", "bolt.fill", true}));
  read.battery->charging = BatteryCharging::other(5);
  EXPECT_EQ(P::batteryFooter(read), (P::Footer{"状态 5", "questionmark.circle", false}));
  read.battery.reset();
  vendor = Loadable<VendorSnapshot>::loaded(read);
  // A loaded snapshot without battery data reads "未知" and falls back to the 75% symbol, with no
  // footer.
  EXPECT_EQ(P::batteryLabel(vendor), "未知");
  EXPECT_EQ(P::batterySymbol(vendor), "battery.75percent");
  EXPECT_EQ(P::batteryFooter(read), std::nullopt);
  EXPECT_EQ(P::batteryLabel(Loadable<VendorSnapshot>::idle()), "—");
  EXPECT_EQ(P::batteryLabel(Loadable<VendorSnapshot>::loading()), "读取中");
  // A failed read shows its own message as the label.
  EXPECT_EQ(P::batteryLabel(Loadable<VendorSnapshot>::failed("超时")), "超时");
  EXPECT_TRUE(P::isBatteryLow(19));
  // The threshold is 20: 19 is low and 20 is not.
  EXPECT_FALSE(P::isBatteryLow(20));

  // The first profile prints one-based as "配置 1"; the label form adds the count, three here.
  EXPECT_EQ(P::profileValue(read, tarok), (std::pair<std::string, std::string>{"配置 1", " / 3"}));
  EXPECT_EQ(P::profileLabel(vendor, tarok), "配置 1（共 3 个）");

  read.configuration =
      KeyboardConfiguration::decode(0, {[] {
                                      ProfileConfig block = profileBlock(0, 3, 2, {0, 0, 0}, true);
                                      block.raw[3] = 0;  // speed 4
                                      return block;
                                    }()});
  vendor = Loadable<VendorSnapshot>::loaded(read);
  // With the random flag the first model's footer starts with "随机颜色". The second model's footer
  // omits that part and shows only brightness and speed.
  EXPECT_EQ(P::lightingFooter(read, tarok), "随机颜色 · 亮度 中 · 速度 5 / 5");
  EXPECT_EQ(P::lightingFooter(read, single), "亮度 中 · 速度 5 / 5");
  // Effect 3 is named "常亮", and the effect label puts the speed after it.
  EXPECT_EQ(P::effectLabel(vendor, tarok), "常亮 · 速度 5 / 5");
  read.configuration = KeyboardConfiguration::decode(0, {profileBlock(0, 0x3E)});
  // An effect the model has no name for falls back to its hex code.
  EXPECT_EQ(P::effectName(read, tarok), "效果 0x3E");
}

TEST(DeviceInfoRawData, InterfacesAndDumps) {
  // Keyboard usage gets a name, the two vendor pages become channel names with the page in hex,
  // and any other pair prints as page/usage.
  EXPECT_EQ(P::usageName({0x0001, 0x06}), "键盘");
  EXPECT_EQ(P::usageName({0xFF1C, 0x01}), "配置通道 0xFF1C");
  EXPECT_EQ(P::usageName({0xFFEF, 0x00}), "OTA 通道 0xFFEF");
  EXPECT_EQ(P::usageName({0x0001, 0x01}), "0x0001/0x01");
  EXPECT_EQ(P::sizeList({}), "[]");
  // Entries are listed by report ID, not input order: {5,64},{4,8} prints #4 before #5.
  EXPECT_EQ(P::sizeList({{5, 64}, {4, 8}}), "[#4=8B #5=64B]");

  HIDInterfaceSummary interface {
    1, {{0x0001, 0x06}, {0x000C, 0x01}}, 64, 64, 0, {
      {
        {0x0001, 0x06}, {{0, 8}}, {{0, 1}}, {}
      }
    }
  };
  // Usages join with " · ", the three maximum report sizes form one line, and each collection gets
  // an indented line with its input, output and feature report sizes.
  EXPECT_EQ(P::interfaceBlock(interface),
            (P::InterfaceBlock{"键盘 · 多媒体",
                               "最大报文 输入 64 / 输出 64 / 特征 0 字节",
                               {"  集合 0x0001/0x06  in[#0=8B] out[#0=1B] feat[]"}}));
  // A default summary has no usages, so the usage text is empty.
  EXPECT_EQ(P::interfaceBlock(HIDInterfaceSummary{}).usages, "");

  VendorSnapshot read = snapshot();
  // Without the status block, the dumps are the battery report plus three profile blocks, four in
  // all.
  read.status.reset();
  const auto blocks = P::dumpBlocks(read);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].label, "0x1A 电量");
  // Each dump line is a four-digit hex offset, two spaces, then the bytes in hex.
  EXPECT_EQ(blocks[0].dump, "0000  39 00");
  EXPECT_EQ(blocks[1].label, "0x05 配置档 1（偏移 0x000）");
  // Profile offsets step by 0x40: profile 3 sits at (3 − 1) × 0x40 = 0x080.
  EXPECT_EQ(blocks[3].label, "0x05 配置档 3（偏移 0x080）");
  // Three newlines mean four lines, and the last one starting at 0030 puts 16 bytes on each line.
  EXPECT_EQ(std::count(blocks[1].dump.begin(), blocks[1].dump.end(), '\n'), 3);
  EXPECT_EQ(blocks[1].dump.substr(blocks[1].dump.rfind('\n') + 1, 4), "0030");
}

}  // namespace
}  // namespace orvane::testing::deviceinfopresentation
