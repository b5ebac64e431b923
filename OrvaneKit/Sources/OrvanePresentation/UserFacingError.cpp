/*
 * Builds the simplified Chinese text for every error the program shows. Each core error type has a
 * message() overload that visits its variant with one lambda per alternative, and some
 * alternatives reuse other texts: incompatibilities, keyboard locations, automation field texts,
 * and entry and client names. userFacingMessage is the single entry point. It tries the core types
 * by dynamic_cast first, then UserFacingError, then system errors of the generic or system
 * category, and only then falls back to what(). An object matching several of these gets the text
 * of the first match.
 */
#include "OrvanePresentation/UserFacingError.hpp"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvaneCore/Support/Joined.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvanePresentation/AutomationText.hpp"
#include "OrvanePresentation/CustomFirmwareText.hpp"
#include "OrvanePresentation/DomainLabels.hpp"

namespace orvane {

namespace {

// Both helpers print unsigned arguments into a 256-byte buffer, so patterns must use unsigned
// conversions such as %04X. A pattern with one conversion ignores the extra b, and a longer result
// is cut at 255 bytes.
std::string format(const char* pattern, unsigned a, unsigned b = 0) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

std::string format4(const char* pattern, unsigned a, unsigned b, unsigned c, unsigned d) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, a, b, c, d);
  return text;
}

// The two firmware-busy texts are one text.
constexpr const char* kUpdatingFirmware = "这把键盘正在升级固件，请完成后再试";

}  // namespace

std::string message(const FirmwareIncompatibility& incompatibility) {
  return std::visit(
      Overloaded{
          [](const FirmwareIncompatibility::TargetMismatch& c) {
            // The package IDs come first and the device IDs second. For example, a package for
            // 1234:5678 on a device 1234:0001 reads "升级包目标 1234:5678，设备为 1234:0001".
            return format4("升级包目标 %04X:%04X，设备为 %04X:%04X", c.packageVendorID,
                           c.packageProductID, c.deviceVendorID, c.deviceProductID);
          },
          [](const FirmwareIncompatibility::MissingOTAInterface& c) {
            return format("设备未暴露 OTA 接口 UsagePage 0x%04X（请切换到有线模式并用 USB 线连接）",
                          c.usagePage);
          },
          [](const FirmwareIncompatibility::ReportTooShort& c) {
            return "输出报告长度 " + std::to_string(c.length) + " 小于所需 " +
                   std::to_string(c.required);
          },
      },
      incompatibility.value);
}

// Every alternative of OrvaneError has a lambda. Those returning a bare literal declare
// std::string, so that all lambdas agree on one type for std::visit.
std::string message(const OrvaneError& error) {
  using E = OrvaneError;
  return std::visit(
      Overloaded{
          [](const E::DeviceNotFound& c) { return "未找到设备 " + c.keyboard.description(); },
          [](const E::InterfaceNotFound& c) {
            return format("设备没有 UsagePage 0x%04X 接口（需用 USB 线有线连接）", c.usagePage);
          },
          [](const E::OpenFailed& c) {
            // The code is converted to 32 bits and always shown as eight hex digits, whatever its
            // sign.
            return format("打开 HID 设备失败 (0x%08X)", static_cast<std::uint32_t>(c.code));
          },
          [](const E::IoFailed& c) { return "HID 通信失败：" + c.text; },
          [](const E::Timeout& c) { return "超时：" + c.text; },
          [](const E::MalformedReply& c) { return "设备回复格式异常：" + c.text; },
          [](const E::DeviceRejected& c) {
            return format("设备拒绝命令 0x%02X（状态 0x%02X）", c.command, c.status);
          },
          [](const E::FirmwareFormat& c) { return "升级包格式错误：" + c.text; },
          [](const E::ChecksumMismatch& c) { return "校验失败：" + c.text; },
          [](const E::IncompatibleFirmware& c) {
            // Each incompatibility gets the text of the FirmwareIncompatibility overload above,
            // and the texts are joined by "；".
            std::vector<std::string> parts;
            for (const auto& item : c.incompatibilities) parts.push_back(message(item));
            return "升级包与设备不匹配：" + joined(parts, "；");
          },
          [](const E::OtaFailed& c) {
            return "设备报告升级失败（状态 " + std::to_string(c.status) + "）";
          },
          [](const E::Network& c) { return "网络错误：" + c.text; },
          [](const E::PresetFormat& c) { return "预设格式错误：" + c.text; },
          [](const E::UnsupportedSetting& c) { return "不支持的设置：" + c.text; },
          [](const E::WriteNotApplied& c) { return "写入未生效：" + c.text; },
          [](const E::Storage& c) { return "读写本地文件失败：" + c.text; },
          [](const E::DeviceBusy& c) -> std::string {
            // inUse, and any value outside the two reasons, leaves the switch and gets the in-use
            // text below.
            switch (c.reason) {
              case DeviceBusyReason::updatingFirmware:
                return kUpdatingFirmware;
              case DeviceBusyReason::inUse:
                break;
            }
            return "另一个程序（ORVANE Ruzezuv 或 orvane 命令）正在使用这把键盘，请稍后再试";
          },
          // The permission to read and write the keyboard's hidraw nodes is
          // granted by the udev rule the package installs.
          [](const E::AccessDenied&) -> std::string {
            return "没有“输入监控”权限：把 udev 规则 70-orvane-ruzezuv.rules 装到 "
                   "/etc/udev/rules.d/，重新插拔键盘后重新打开本应用";
          },
          [](const E::Disconnected&) -> std::string { return "设备已断开"; },
          [](const E::UnsupportedModel&) -> std::string { return "该型号尚未适配"; },
      },
      error.value());
}

// Texts that depend on the model (its name, effects or profile count) read them from the model
// carried in the error itself.
std::string message(const AutomationError& error) {
  using E = AutomationError;
  return std::visit(
      Overloaded{
          [](const E::AmbiguousKeyboard& c) {
            std::vector<std::string> labels;
            // Each candidate is shown with its location, so that two keyboards of the same model
            // can be told apart.
            for (const auto& keyboard : c.candidates) labels.push_back(locationText(keyboard));
            return "连接了多把键盘（" + joined(labels, "、") +
                   "），请在操作的「键盘」参数里选择一把";
          },
          [](const E::FieldUnsupported& c) {
            return AutomationText::unsupportedFieldMessage(c.field, c.model);
          },
          [](const E::UnknownEffect& c) {
            std::vector<std::string> names;
            for (const auto& effect : c.model.lightingEffects) names.push_back(effect.name);
            // Every lighting effect name of the model is offered as a choice, joined by "、".
            return c.model.name + " 没有「" + c.name + "」灯效，可选：" + joined(names, "、");
          },
          [](const E::ValueOutOfRange& c) {
            return AutomationText::outOfRangeMessage(c.field, c.value);
          },
          [](const E::ProfileOutOfRange& c) {
            return c.model.name + " 只有 " + std::to_string(c.model.profileCount) +
                   " 个配置档，没有配置 " + AutomationText::plusOne(c.profile);
          },
          [](const E::NoBattery& c) { return c.model.name + " 是有线键盘，没有电量"; },
          [](const E::InvalidColor& c) {
            return "颜色「" + c.text + "」格式不对，请用 #RRGGBB，例如 #FF7200";
          },
          [](const E::PresetNotFound&) -> std::string { return "预设已被删除"; },
          [](const E::PresetIncompatible& c) { return "预设「" + c.name + "」来自其他型号"; },
          [](const E::EntryDisabled& c) {
            // displayName(entry) supplies its own trailing blank where one is needed, so no blank
            // is inserted here.
            return std::string(displayName(c.entry)) +
                   "控制已在 ORVANE Ruzezuv 的「设置 › 自动化」里关闭";
          },
          [](const E::NoKeyboard&) -> std::string { return "没有连接受支持的 ORVANE 键盘"; },
          [](const E::NothingToChange&) -> std::string { return "没有需要修改的设置"; },
          [](const E::FirmwareUpdateInProgress&) -> std::string { return kUpdatingFirmware; },
      },
      error.value());
}

// Paths and reasons are inserted as they stand, before the fixed sentence.
std::string message(const AutomationSetupError& error) {
  using E = AutomationSetupError;
  return std::visit(
      Overloaded{
          [](const E::StandaloneToolInstalled& c) {
            return c.path + " 已是独立安装的 orvane，不覆盖";
          },
          [](const E::ForeignTool& c) {
            return c.path + " 指向的不是 ORVANE Ruzezuv 自带的 orvane，不改动它";
          },
          [](const E::UnreadableConfiguration& c) {
            return "无法读取 " + c.path + "（" + c.reason + "），没有修改";
          },
          [](const E::ManagedByClient& c) {
            return std::string(displayName(c.client)) + " 的配置请用它自己的命令添加";
          },
          [](const E::Io& c) { return "读写文件失败：" + c.text; },
          [](const E::NoCommandLineTool&) -> std::string {
            return "找不到可用的 orvane 命令：请先安装命令行工具";
          },
          [](const E::AuthorizationCancelled&) -> std::string { return "已取消管理员授权"; },
      },
      error.value());
}

std::string userFacingMessage(const std::exception& error) {
  if (const auto* device = dynamic_cast<const OrvaneError*>(&error)) return message(*device);
  if (const auto* automation = dynamic_cast<const AutomationError*>(&error)) {
    return message(*automation);
  }
  if (const auto* setup = dynamic_cast<const AutomationSetupError*>(&error)) {
    return message(*setup);
  }
  if (const auto* custom = dynamic_cast<const CustomFirmwareError*>(&error)) {
    return message(*custom);
  }
  // Checked after the core types, so an object that is both a core error and a UserFacingError
  // gets the core text.
  if (const auto* facing = dynamic_cast<const UserFacingError*>(&error)) return facing->message();
  // A failed system call in our own words: its what() is the C library's
  // English text. Only a file operation's failure is one of local files; a
  // thread, a socket or an event loop that could not be made is not.
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
    // Only the errno-style categories are translated; a system_error of any other category falls
    // through to what().
    const std::error_category& category = system->code().category();
    if (category == std::generic_category() || category == std::system_category()) {
      const std::string reason = fileErrorText(system->code().value());
      // filesystem_error derives from system_error, so it is told apart here and shown as a
      // storage error. Every other failed system call gets the general prefix instead.
      if (dynamic_cast<const std::filesystem::filesystem_error*>(&error) != nullptr) {
        return message(OrvaneError::storage(reason));
      }
      return "系统操作失败：" + reason;
    }
  }
  // Anything else, including standard-library exceptions that are not system errors, shows its own
  // what() text unchanged.
  return error.what();
}

}  // namespace orvane
