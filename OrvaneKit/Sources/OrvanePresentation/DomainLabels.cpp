/*
 * Maps domain values to the simplified Chinese labels users read. Enum switches return string_view
 * literals and fall through to an empty text for a value outside the listed enumerators. Labels
 * built from numbers format them with snprintf into fixed buffers. unsupportedReason reuses the
 * firmware-family label inside its own sentence.
 */
#include "OrvanePresentation/DomainLabels.hpp"

#include <cstdio>

namespace orvane {

std::string_view displayName(AutomationEntry entry) {
  switch (entry) {
    case AutomationEntry::commandLine:
      return "命令行";
    case AutomationEntry::mcp:
      return "MCP ";
  }
  // Reached only for a value outside both enumerators.
  return "";
}

std::string_view displayName(MCPClient client) {
  switch (client) {
    case MCPClient::claudeDesktop:
      return "Claude Desktop";
    case MCPClient::claudeCode:
      return "Claude Code";
  }
  return "";
}

std::string locationText(const KeyboardSummary& keyboard) {
  char location[16];
  // Eight upper-case hex digits plus the terminator fit in 16 bytes; a location of 0x14100000
  // reads "14100000".
  std::snprintf(location, sizeof location, "%08X", static_cast<unsigned>(keyboard.id.locationID));
  return keyboard.displayName() + " · " + location;
}

std::string transportText(const KeyboardSummary& keyboard) {
  if (keyboard.transport.empty() || keyboard.transport == "?") return "连接方式未知";
  return keyboard.transport;
}

std::string text(const DeviceStatusBlock::ConnectionMode& mode) {
  if (mode.is<DeviceStatusBlock::ConnectionMode::Wired>()) return "有线 USB";
  if (const auto* wireless = mode.as<DeviceStatusBlock::ConnectionMode::Wireless>()) {
    return "无线（模式值 " + std::to_string(wireless->word) + "）";
  }
  // The mode is neither wired nor wireless, so the unknown alternative's word is shown. If the
  // mode is none of the three alternatives, 0 is shown.
  const auto* unknown = mode.as<DeviceStatusBlock::ConnectionMode::Unknown>();
  return "未知模式 " + std::to_string(unknown ? unknown->word : 0);
}

std::string_view kindText(const KeyboardModel& model) {
  if (model.kind == KeyboardModel::Kind::receiver) return "2.4G 接收器";
  return model.isWireless ? "无线键盘" : "有线键盘";
}

std::string_view text(KeyboardModel::Lighting lighting) {
  switch (lighting) {
    case KeyboardModel::Lighting::none:
      return "无背光";
    case KeyboardModel::Lighting::singleColor:
      return "单色背光";
    case KeyboardModel::Lighting::rgb:
      return "RGB 背光";
  }
  return "";
}

std::string_view text(KeyboardModel::Verification verification) {
  switch (verification) {
    case KeyboardModel::Verification::hardware:
      return "已在真机验证";
    case KeyboardModel::Verification::driver:
      return "按官方驱动适配，未经真机验证";
  }
  return "";
}

std::string effectName(const KeyboardModel& model, std::uint8_t code) {
  // The model's lookup decides which effect name is used. Without a match, code 7 gives "效果 0x07".
  if (auto effect = model.effect(code)) return effect->name;
  char text[24];
  std::snprintf(text, sizeof text, "效果 0x%02X", static_cast<unsigned>(code));
  return text;
}

std::string_view text(KeyboardModel::FirmwareFamily family) {
  using F = KeyboardModel::FirmwareFamily;
  switch (family) {
    case F::telinkUSBOTA:
      return "Telink USB OTA";
    case F::sonixISP:
      return "Sonix SN32F2xx ISP";
    case F::downloadResource:
      return "官方无线升级程序（DOWNLOAD）";
    case F::fireWare2:
      return "官方无线升级程序（FIRE_WARE2）";
    case F::evisionTelink:
      return "官方升级程序（Telink TLSR8）";
    case F::nordicDFU:
      return "Nordic DFU";
    case F::unpublished:
      return "官方目录没有升级包";
  }
  return "";
}

std::optional<std::string> unsupportedReason(KeyboardModel::FirmwareFamily family) {
  using F = KeyboardModel::FirmwareFamily;
  // Only Telink USB OTA is implemented, so it alone has no reason. Unpublished gets the catalog
  // sentence, and every other family gets a sentence naming its label from text().
  if (family == F::telinkUSBOTA) return std::nullopt;
  if (family == F::unpublished) return std::string("ORVANE 官方升级目录里没有这个型号的升级包。");
  return "这个型号的升级程序使用 " + std::string(text(family)) +
         " 协议，本工具只实现了 Telink USB OTA。请在 Windows 上用官方升级程序升级。";
}

}  // namespace orvane
