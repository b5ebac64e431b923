/*
 * Maps each colour option to its raw value and display, and gives each fixed colour's hex digits
 * from a separate ten-entry table. The subtitles in the option table repeat the same digits with
 * "#". Changing a fixed colour therefore means editing both the option table and kFixed.
 */
#include "Shortcuts/LightingColorOption.hpp"

namespace orvane {

namespace {

using O = LightingColorOption;

// Pairs a fixed option with its six digits, without "#".
struct Fixed {
  O option;
  const char* digits;
};

// The fixed colours; their subtitles show the same digits with "#".
constexpr Fixed kFixed[] = {
    {O::red, "FF0000"},     {O::orange, "FF7200"}, {O::yellow, "FFF005"}, {O::green, "00D70F"},
    {O::skyBlue, "0099FF"}, {O::blue, "3153FF"},   {O::purple, "5E01D2"}, {O::magenta, "EE00F1"},
    {O::pink, "FF008A"},    {O::white, "FFFFFF"},
};

}  // namespace

// Lists all twelve cases in declaration order. Raw values are the enum case names. Random has no
// subtitle, and custom's subtitle is a prompt rather than a colour.
template <>
const OptionTable<LightingColorOption>& optionTable<LightingColorOption>() {
  static const OptionTable<O> table(
      "灯光颜色", {
                      {O::random, "random", {"随机颜色", {}, {"随机", "Random"}}},
                      {O::red, "red", {"红色", "#FF0000", {"红"}}},
                      {O::orange, "orange", {"橙色", "#FF7200", {"橙"}}},
                      {O::yellow, "yellow", {"黄色", "#FFF005", {"黄"}}},
                      {O::green, "green", {"绿色", "#00D70F", {"绿"}}},
                      {O::skyBlue, "skyBlue", {"天蓝", "#0099FF", {"天蓝色", "浅蓝"}}},
                      {O::blue, "blue", {"蓝色", "#3153FF", {"蓝"}}},
                      {O::purple, "purple", {"紫色", "#5E01D2", {"紫"}}},
                      {O::magenta, "magenta", {"品红", "#EE00F1", {"洋红", "品红色"}}},
                      {O::pink, "pink", {"粉红", "#FF008A", {"粉色", "粉红色"}}},
                      {O::white, "white", {"白色", "#FFFFFF", {"白"}}},
                      {O::custom, "custom", {"自定义颜色", "填写十六进制颜色", {}}},
                  });
  return table;
}

// Does a linear search over kFixed. Random and custom are not in the table, so they fall through
// to none; for example, skyBlue gives "0099FF".
std::optional<std::string> value(LightingColorOption option) {
  for (const auto& fixed : kFixed) {
    if (fixed.option == option) return std::string(fixed.digits);
  }
  return std::nullopt;
}

}  // namespace orvane
