/*
 * Turns custom-firmware errors and definition issues into simplified Chinese user messages. Both
 * message() overloads dispatch over the error's variant through Overloaded and std::visit, with
 * one lambda per alternative. An invalid-definition error lists at most kListedIssues of its
 * issues by calling the issue overload, then only counts the rest. Offsets and CRCs go through
 * fixed-width upper-case hexadecimal helpers, so each one reads the same way in every message.
 */
#include "OrvanePresentation/CustomFirmwareText.hpp"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "OrvaneCore/Support/Joined.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"

namespace orvane {
namespace {

// How many issues an invalid definition lists before it only counts them.
constexpr std::size_t kListedIssues = 3;

// An offset into an image: at least five upper-case hexadecimal digits. A
// negative offset (a definition that names one) is written with its sign, not
// as the huge unsigned number its bits would read as.
std::string offsetText(std::int64_t offset) {
  char text[32];
  // The magnitude is taken as 0 minus the unsigned bits, which also holds for the most negative
  // int64, where negating the signed value would overflow. For example, -16 becomes "-0x00010" and
  // 0x1234 becomes "0x01234".
  if (offset < 0) {
    std::snprintf(text, sizeof text, "-0x%05" PRIX64,
                  static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(offset));
  } else {
    std::snprintf(text, sizeof text, "0x%05" PRIX64, static_cast<std::uint64_t>(offset));
  }
  return text;
}

std::string invalidDefinitionText(const CustomFirmwareError::InvalidDefinition& error) {
  std::vector<std::string> listed;
  // Stops at kListedIssues. With five issues, only the first three messages are joined by "；" and
  // the suffix below adds " 等 5 项". With exactly three issues there is no suffix.
  for (std::size_t index = 0; index < error.issues.size() && index < kListedIssues; ++index) {
    listed.push_back(message(error.issues[index]));
  }
  std::string text = "固件定义 " + error.source + " 无效：" + joined(listed, "；");
  if (error.issues.size() > kListedIssues) {
    text += " 等 " + std::to_string(error.issues.size()) + " 项";
  }
  return text;
}

}  // namespace

std::string crcText(std::uint32_t crc) {
  // 16 bytes hold "0x", eight digits and the terminator, and a uint32 never needs more than eight
  // hexadecimal digits.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, crc);
  return text;
}

std::string message(const DefinitionIssue& issue) {
  using I = DefinitionIssue;
  // Captured by reference by the lambdas whose text starts with "选项 ". It outlives them because
  // std::visit returns before the function does.
  const std::string option = "选项 ";
  return std::visit(
      Overloaded{
          [](const I::Malformed&) -> std::string { return "格式错误"; },
          [](const I::UnsupportedSchema& c) {
            return "不支持的格式版本 " + std::to_string(c.schema);
          },
          [](const I::InvalidHex& c) { return c.field + " 不是有效的十六进制"; },
          [](const I::DuplicateID& c) { return "ID " + c.id + " 重复"; },
          [&](const I::UnknownGroup& c) {
            return option + c.option + " 引用了不存在的分组 " + c.group;
          },
          [&](const I::UnknownPalette& c) {
            return option + c.option + " 引用了不存在的取值表 " + c.palette;
          },
          [&](const I::NoValues& c) { return option + c.option + " 没有可选值"; },
          [&](const I::LengthMismatch& c) {
            return option + c.option + " 的取值 " + c.value + " 长度与原始字节不一致";
          },
          [&](const I::OutOfRange& c) {
            return option + c.option + " 的偏移 " + offsetText(c.offset) + " 超出镜像";
          },
          [&](const I::ProtectedRange& c) {
            return option + c.option + " 改动了镜像头或 CRC（偏移 " + offsetText(c.offset) + "）";
          },
          [&](const I::Overlap& c) {
            return option + c.option + " 与 " + c.other + " 在 " + offsetText(c.offset) + " 处重叠";
          },
          [&](const I::OriginalMismatch& c) {
            return option + c.option + " 在 " + offsetText(c.offset) +
                   " 处的原始字节与原厂镜像不符";
          },
      },
      issue.value);
}

std::string message(const CustomFirmwareError& error) {
  using E = CustomFirmwareError;
  return std::visit(Overloaded{
                        [](const E::InvalidDefinition& c) { return invalidDefinitionText(c); },
                        [](const E::DefinitionNotFound& c) { return "找不到固件定义 " + c.id; },
                        [](const E::InvalidVariant& c) -> std::string {
                          // Only the payload text "name" selects the empty-name message; any other
                          // text gives the unparseable-file message.
                          return c.text == "name" ? "方案名称不能为空" : "方案文件无法解析";
                        },
                        [](const E::StockNotInCatalog& c) {
                          return "Orvane 官方目录中没有 " + c.catalogName +
                                 "，可以改为选择本地升级包";
                        },
                        // The value read from the package comes first, the expected one second.
                        [](const E::StockMismatch& c) {
                          return "该升级包不是定义对应的原厂固件（CRC " + crcText(c.actual) +
                                 "，应为 " + crcText(c.expectedCRC) + "）";
                        },
                        [](const E::UnknownSelections& c) {
                          return "方案包含当前定义不认识的选项：" + joined(c.selections, "、");
                        },
                        [](const E::VariantDefinitionMismatch& c) {
                          return "方案「" + c.variant + "」属于另一个固件版本";
                        },
                        [](const E::VerificationMismatch& c) {
                          return "键盘读回的固件 CRC 为 " + crcText(c.actual) + "，与写入的 " +
                                 crcText(c.expectedCRC) + " 不一致";
                        },
                    },
                    error.value());
}

}  // namespace orvane
