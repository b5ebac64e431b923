#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Automation/MCPClient.hpp"
#include "OrvaneCore/DeviceState/DeviceStatusBlock.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"

namespace orvane {

// The labels of domain values as users read them (simplified Chinese).

// "命令行", or "MCP " with its trailing blank: the text that follows an entry
// name is appended without a blank of its own.
std::string_view displayName(AutomationEntry entry);
// "Claude Desktop", "Claude Code".
std::string_view displayName(MCPClient client);

// The display name, " · " and the location ID as "%08X": tells two keyboards
// of one model apart.
std::string locationText(const KeyboardSummary& keyboard);
// The keyboard's transport text; "连接方式未知" when it is empty or "?".
std::string transportText(const KeyboardSummary& keyboard);
// "有线 USB", "无线（模式值 n）", "未知模式 n".
std::string text(const DeviceStatusBlock::ConnectionMode& mode);
// "2.4G 接收器", "无线键盘" or "有线键盘".
std::string_view kindText(const KeyboardModel& model);
std::string_view text(KeyboardModel::Lighting lighting);
std::string_view text(KeyboardModel::Verification verification);
// The Chinese name of the model's first effect with this code, else
// "效果 0x%02X".
std::string effectName(const KeyboardModel& model, std::uint8_t code);
std::string_view text(KeyboardModel::FirmwareFamily family);
// Why updates of the family are not offered here; none for Telink USB OTA.
std::optional<std::string> unsupportedReason(KeyboardModel::FirmwareFamily family);

}  // namespace orvane
