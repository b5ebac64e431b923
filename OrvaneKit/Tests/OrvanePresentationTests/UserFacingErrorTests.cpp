/*
 * Checks userFacingMessage, which turns a caught std::exception into the Chinese text the user
 * sees. It covers every device, automation and setup error case, firmware incompatibilities,
 * errors that carry their own text, and standard system and filesystem errors. Errors of unrelated
 * types share one table by being stored as exception_ptr. messageOf rethrows each one and catches
 * it as std::exception, so the message is chosen by dynamic type, as at a real catch site. The
 * last test makes the file helpers really fail inside a temporary directory.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/Files.hpp"
#include "OrvanePresentation/UserFacingError.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"
#include "UnlitModel.hpp"

namespace orvane {
namespace {

using testing::unlit;

// Pairs the expected text with a stored error, so one array can hold errors of unrelated types.
struct Case {
  std::string expected;
  std::exception_ptr error;
};

// Wraps a concrete error with make_exception_ptr, which keeps its dynamic type for the later
// rethrow.
template <class E>
Case make(E error, std::string expected) {
  return {std::move(expected), std::make_exception_ptr(std::move(error))};
}

// Catching by std::exception reference leaves only the dynamic type to pick the message. An error
// not derived from std::exception would escape this function and fail the test with it.
std::string messageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return userFacingMessage(caught);
  }
}

// The third id part is the location, which the ambiguous-keyboard message prints as eight hex
// digits to tell keyboards apart; transport is left unset.
KeyboardSummary keyboard(std::uint32_t location) {
  KeyboardSummary summary;
  summary.id = {0x046A, 0x01E2, location};
  summary.product = "TAROK 75";
  summary.manufacturer = "ORVANE";
  return summary;
}

TEST(UserFacingError, DeviceErrors) {
  using E = OrvaneError;
  // Numeric codes are printed in several forms. openFailed uses eight hex digits of the 32-bit
  // value, so -1 gives 0xFFFFFFFF. deviceRejected uses two hex digits each for command and status,
  // so 6 and 254 give 0x06 and 0xFE, and otaFailed stays decimal. Incompatibilities are joined
  // with "；", and an empty list or detail ends the text at its colon.
  const Case cases[] = {
      make(E::deviceNotFound({0x046A, 0x01E2, 0x03100000}), "未找到设备 046A:01E2@03100000"),
      make(E::interfaceNotFound(0xFFEF), "设备没有 UsagePage 0xFFEF 接口（需用 USB 线有线连接）"),
      make(E::openFailed(-1), "打开 HID 设备失败 (0xFFFFFFFF)"),
      make(E::openFailed(0x2C), "打开 HID 设备失败 (0x0000002C)"),
      make(E::ioFailed("x"), "HID 通信失败：x"),
      make(E::ioFailed(""), "HID 通信失败："),
      make(E::timeout("读配置"), "超时：读配置"),
      make(E::malformedReply("短"), "设备回复格式异常：短"),
      make(E::deviceRejected(6, 254), "设备拒绝命令 0x06（状态 0xFE）"),
      make(E::firmwareFormat("f"), "升级包格式错误：f"),
      make(E::checksumMismatch("c"), "校验失败：c"),
      make(E::incompatibleFirmware({}), "升级包与设备不匹配："),
      make(E::incompatibleFirmware(
               {FirmwareIncompatibility::targetMismatch(0x46A, 0x1E2, 0x46A, 0x1E6),
                FirmwareIncompatibility::reportTooShort(32, 64)}),
           "升级包与设备不匹配：升级包目标 046A:01E2，设备为 046A:01E6；输出报告长度 32 小于所需 "
           "64"),
      make(E::otaFailed(254), "设备报告升级失败（状态 254）"),
      make(E::network("n"), "网络错误：n"),
      make(E::presetFormat("p"), "预设格式错误：p"),
      make(E::unsupportedSetting("s"), "不支持的设置：s"),
      make(E::writeNotApplied("w"), "写入未生效：w"),
      make(E::storage("d"), "读写本地文件失败：d"),
      make(E::deviceBusy(DeviceBusyReason::updatingFirmware), "这把键盘正在升级固件，请完成后再试"),
      make(E::deviceBusy(DeviceBusyReason::inUse),
           "另一个程序（ORVANE Ruzezuv 或 orvane 命令）正在使用这把键盘，请稍后再试"),
      make(E::accessDenied(),
           "没有“输入监控”权限：把 udev 规则 70-orvane-ruzezuv.rules 装到 "
           "/etc/udev/rules.d/，重新插拔键盘后重新打开本应用"),
      make(E::disconnected(), "设备已断开"),
      make(E::unsupportedModel(), "该型号尚未适配"),
  };
  for (const auto& c : cases) EXPECT_EQ(messageOf(c.error), c.expected);
}

TEST(UserFacingError, FirmwareIncompatibilities) {
  // Ids are printed as four upper-case hex digits, so 0x46A in the DeviceErrors row above becomes
  // 046A.
  const std::pair<FirmwareIncompatibility, std::string> cases[] = {
      {FirmwareIncompatibility::targetMismatch(0x046A, 0x01E2, 0x046A, 0x0079),
       "升级包目标 046A:01E2，设备为 046A:0079"},
      {FirmwareIncompatibility::missingOTAInterface(0xFFEF),
       "设备未暴露 OTA 接口 UsagePage 0xFFEF（请切换到有线模式并用 USB 线连接）"},
      {FirmwareIncompatibility::reportTooShort(20, 24), "输出报告长度 20 小于所需 24"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(message(value), expected);
}

TEST(UserFacingError, AutomationErrors) {
  using E = AutomationError;
  const auto& tarok = KeyboardModel::tarok75();
  // Builds the expected effect list in the model's own order, joined by "、", so the unknown-effect
  // row keeps matching if the catalogue changes.
  std::string effects;
  for (const auto& effect : tarok.lightingEffects) {
    effects += (effects.empty() ? "" : "、") + effect.name;
  }
  // profileOutOfRange reports a zero-based index one-based. int64 max still prints as
  // 9223372036854775808, one past the largest int64, so the increment does not wrap. Brightness is
  // refused in different words for a lit model and for one without backlight, whose effect list is
  // empty. valueOutOfRange reuses outOfRangeMessage's text, and firmwareUpdateInProgress reuses
  // the busy text of deviceBusy. presetNotFound prints no id, so a random UUID is enough.
  const Case cases[] = {
      make(E::ambiguousKeyboard({}), "连接了多把键盘（），请在操作的「键盘」参数里选择一把"),
      make(E::ambiguousKeyboard({keyboard(0x03100000), keyboard(0x0320000A)}),
           "连接了多把键盘（ORVANE QV TAROK 75 · 03100000、ORVANE QV TAROK 75 · 0320000A），"
           "请在操作的「键盘」参数里选择一把"),
      make(E::fieldUnsupported(ProfileField::brightness, tarok), "QV TAROK 75 不支持修改亮度"),
      make(E::fieldUnsupported(ProfileField::brightness, unlit()),
           unlit().name + " 没有背光，不能设置亮度"),
      make(E::unknownEffect("彩虹", tarok), "QV TAROK 75 没有「彩虹」灯效，可选：" + effects),
      make(E::unknownEffect("x", unlit()), unlit().name + " 没有「x」灯效，可选："),
      make(E::valueOutOfRange(ProfileField::speed, 5), "速度须为 1–5，收到 6"),
      make(E::profileOutOfRange(3, tarok), "QV TAROK 75 只有 3 个配置档，没有配置 4"),
      make(E::profileOutOfRange(std::numeric_limits<std::int64_t>::max(), tarok),
           "QV TAROK 75 只有 3 个配置档，没有配置 9223372036854775808"),
      make(E::noBattery(tarok), "QV TAROK 75 是有线键盘，没有电量"),
      make(E::invalidColor(" #12 "), "颜色「 #12 」格式不对，请用 #RRGGBB，例如 #FF7200"),
      make(E::presetNotFound(UUID::random()), "预设已被删除"),
      make(E::presetIncompatible("夜间"), "预设「夜间」来自其他型号"),
      make(E::entryDisabled(AutomationEntry::mcp),
           "MCP 控制已在 ORVANE Ruzezuv 的「设置 › 自动化」里关闭"),
      make(E::entryDisabled(AutomationEntry::commandLine),
           "命令行控制已在 ORVANE Ruzezuv 的「设置 › 自动化」里关闭"),
      make(E::noKeyboard(), "没有连接受支持的 ORVANE 键盘"),
      make(E::nothingToChange(), "没有需要修改的设置"),
      make(E::firmwareUpdateInProgress(), "这把键盘正在升级固件，请完成后再试"),
  };
  for (const auto& c : cases) EXPECT_EQ(messageOf(c.error), c.expected);
}

TEST(UserFacingError, AutomationSetupErrors) {
  using E = AutomationSetupError;
  // Setup errors put the given path or reason into the text as passed, and managedByClient puts in
  // the display name of its client.
  const Case cases[] = {
      make(E::standaloneToolInstalled("/usr/local/bin/orvane"),
           "/usr/local/bin/orvane 已是独立安装的 orvane，不覆盖"),
      make(E::foreignTool("/p"), "/p 指向的不是 ORVANE Ruzezuv 自带的 orvane，不改动它"),
      make(E::unreadableConfiguration("/c.json", "不是 JSON"),
           "无法读取 /c.json（不是 JSON），没有修改"),
      make(E::managedByClient(MCPClient::claudeDesktop),
           "Claude Desktop 的配置请用它自己的命令添加"),
      make(E::managedByClient(MCPClient::claudeCode), "Claude Code 的配置请用它自己的命令添加"),
      make(E::io("磁盘满"), "读写文件失败：磁盘满"),
      make(E::noCommandLineTool(), "找不到可用的 orvane 命令：请先安装命令行工具"),
      make(E::authorizationCancelled(), "已取消管理员授权"),
  };
  for (const auto& c : cases) EXPECT_EQ(messageOf(c.error), c.expected);
}

// Derives from both std::runtime_error and UserFacingError. The test expects the overridden
// message rather than what(), so an error's own text wins over the platform description.
struct OwnError : std::runtime_error, UserFacingError {
  OwnError() : std::runtime_error("platform text") {}
  std::string message() const override { return "自己的文字"; }
};

TEST(UserFacingError, OtherErrorsShowTheirOwnDescription) {
  // Errors with no text of their own are shown by what(). The future_error row compares against
  // whatever description the library gives on this platform.
  const std::future_error broken(std::future_errc::broken_promise);
  const Case cases[] = {
      make(OwnError{}, "自己的文字"),
      make(std::runtime_error("socket closed"), "socket closed"),
      make(CancellationError{}, "cancelled"),
      make(broken, broken.what()),
  };
  for (const auto& c : cases) EXPECT_EQ(messageOf(c.error), c.expected);
}

TEST(UserFacingError, FailedSystemCallsAreWordedInChineseNotByTheCLibrary) {
  // Filesystem errors get the local-file prefix and system errors a general system-operation
  // prefix. In both, the cause is worded from the error code whatever its category, EMFILE in the
  // system category and ENOMEM in the generic one alike.
  const Case cases[] = {
      // A file operation's failure is one of local files.
      make(std::filesystem::filesystem_error("copy", "/a", "/b",
                                             std::make_error_code(std::errc::file_exists)),
           "读写本地文件失败：文件已存在"),
      make(std::filesystem::filesystem_error("cannot read file",
                                             std::error_code(EFBIG, std::generic_category())),
           "读写本地文件失败：文件过大"),
      // A thread that could not start (std::thread says so with EAGAIN), a
      // socket or an event loop that could not be made: no file's.
      make(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                             "thread"),
           "系统操作失败：暂时无法完成，请稍后再试"),
      make(std::system_error(EMFILE, std::system_category(), "socket"),
           "系统操作失败：打开的文件过多"),
      make(std::system_error(ENOMEM, std::generic_category(), "epoll_create1"),
           "系统操作失败：内存不足"),
  };
  for (const auto& c : cases) EXPECT_EQ(messageOf(c.error), c.expected);
}

TEST(UserFacingError, WhatTheFileHelpersThrowIsAFileError) {
  const testing::TemporaryDirectory directory;
  // Returns the message of whatever the operation throws, or "no failure" so that a call that
  // unexpectedly succeeds fails the comparison with a readable value.
  const auto failureOf = [](const std::function<void()>& operation) {
    try {
      operation();
    } catch (const std::exception& error) {
      return userFacingMessage(error);
    }
    return std::string("no failure");
  };
  // Reading a missing file and writing into a missing folder both come out as not-found local-file
  // errors, so these helpers' failures reach the filesystem wording.
  EXPECT_EQ(failureOf([&] { readRegularFile(directory / "missing.json", 10); }),
            "读写本地文件失败：文件或文件夹不存在");
  EXPECT_EQ(failureOf([&] { writeFileAtomically(directory / "no" / "such.json", "{}"); }),
            "读写本地文件失败：文件或文件夹不存在");
}

}  // namespace
}  // namespace orvane
