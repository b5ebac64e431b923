/*
 * Builds the simulated firmware lab's data: a stock image and an updater package, each built once
 * on first use, plus a JSON definition over that image. The definition's edits and slots take
 * their original bytes from stockImage() itself, so they match the image by construction. Its
 * firmware block carries the image size and stockCRC written as eight hex digits.
 */
#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"

#include <cctype>
#include <cstdio>
#include <string>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneSimulation/SyntheticUpdater.hpp"

namespace orvane::SimulatedCustomFirmware {

namespace {

// The stock bytes at `offset` as "%02X" joined by single blanks.
std::string stockBytes(std::size_t offset, std::size_t count) {
  const auto& image = stockImage();
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    char digits[4];
    // at() throws std::out_of_range for an offset past the end of the image rather than reading
    // beyond it.
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(image.at(offset + i)));
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

std::string offsetText(std::size_t offset) {
  char text[24];
  // Lower-case and unpadded, unlike the presentation helpers: 0x100 is written "0x100".
  std::snprintf(text, sizeof text, "0x%zx", offset);
  return text;
}

Json valueOption(std::string_view id, std::string_view name, std::size_t offset,
                 std::string_view replacement, bool verified) {
  // The option makes one four-byte edit. Its original bytes are read from the stock image, and its
  // replacement is a fixed four-byte text.
  Json edit = {{"offset", offsetText(offset)},
               {"original", stockBytes(offset, 4)},
               {"replacement", replacement}};
  Json option = {
      {"id", id},
      {"group", "frow"},
      {"name", name},
      {"values", Json::array({{{"id", "on"}, {"name", "启用"}, {"edits", Json::array({edit})}}})}};
  // Only options flagged as verified carry a stability entry; the others leave the key out.
  if (verified) option["stability"] = "verified";
  return option;
}

Json slotOption(std::string_view keyName, std::size_t offset) {
  std::string id = "mac.";
  // The id is "mac." followed by the key name in lower case, so "F7" becomes "mac.f7".
  for (char c : keyName) id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A three-byte slot whose choices come from the key-action palette, where every item is also
  // three bytes.
  return {{"id", id},
          {"group", "mac"},
          {"name", keyName},
          {"slot",
           {{"offset", offsetText(offset)},
            {"original", stockBytes(offset, 3)},
            {"palette", "key-action"}}}};
}

}  // namespace

const std::vector<std::uint8_t>& stockImage() {
  static const std::vector<std::uint8_t> image =
      SyntheticUpdater::telinkImage(stockVersion, SyntheticUpdater::imageSize);
  return image;
}

const std::vector<std::uint8_t>& stockUpdater() {
  static const std::vector<std::uint8_t> updater =
      SyntheticUpdater::package(KeyboardModel::tarok75(), stockVersion);
  return updater;
}

std::vector<std::uint8_t> definitionData() {
  const auto& image = stockImage();
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(stockCRC));

  Json palette = {
      {"id", "key-action"},
      {"items",
       Json::array({{{"id", "previous-track"}, {"name", "上一曲"}, {"bytes", "30 B6 00"}},
                    {{"id", "play-pause"}, {"name", "播放/暂停"}, {"bytes", "30 CD 00"}},
                    {{"id", "next-track"}, {"name", "下一曲"}, {"bytes", "30 B5 00"}},
                    {{"id", "effect-next"}, {"name", "切换灯效"}, {"bytes", "A0 41 00"}}})}};
  Json groups =
      Json::array({{{"id", "frow"}, {"name", "F 区行为"}, {"detail", "模拟的 F 区选项。"}},
                   {{"id", "mac"}, {"name", "Mac 模式 F1–F12 功能"}}});
  // Value options are four bytes at 0x100 and 0x110, and slots are three bytes at 0x200, 0x204 and
  // 0x208, so no two places share a byte.
  Json options = Json::array({
      valueOption("frow.fixed", "F 区固定：单按功能，Fn+F 输出 F1–F12", 0x100, "0B 65 60 15", true),
      valueOption("frow.no-ctrl-fn-lock", "去掉 Ctrl+Fn 切换 Fn Lock", 0x110, "6F 00 C0 03", false),
      slotOption("F7", 0x200),
      slotOption("F8", 0x204),
      slotOption("F9", 0x208),
  });
  Json definition = {
      {"schema", 1},
      {"id", definitionID},
      {"name", "模拟 TAROK 75 · 固件 0117"},
      {"notes", "模拟模式专用：合成固件镜像，补丁位置没有实际含义。"},
      {"firmware",
       {{"vendorID", "046A"},
        {"productID", "01E2"},
        {"versionCode", "0117"},
        {"catalogName", stockCatalogName},
        {"size", image.size()},
        {"crc32", crc}}},
      {"palettes", Json::array({palette})},
      {"groups", groups},
      {"options", options},
  };
  const std::string text = writeJson(definition, JsonStyle::pretty);
  return {text.begin(), text.end()};
}

}  // namespace orvane::SimulatedCustomFirmware
