#include "OrvanePresentation/ByteCountText.hpp"

#include <array>
#include <string_view>

namespace orvane {

std::string byteCountText(std::int64_t bytes) {
  static constexpr std::array<std::string_view, 7> kUnits{"字节",   "千字节", "兆字节", "吉字节",
                                                          "太字节", "拍字节", "艾字节"};
  if (bytes > -1000 && bytes < 1000) return std::to_string(bytes) + " 字节";
  // In integers, so that the decimal point is a point whatever the C
  // library's locale says. `step` is a hundredth of the unit.
  const std::uint64_t magnitude =
      bytes < 0 ? static_cast<std::uint64_t>(-(bytes + 1)) + 1 : static_cast<std::uint64_t>(bytes);
  std::size_t unit = 1;
  std::uint64_t step = 10;
  std::uint64_t hundredths = (magnitude + step / 2) / step;
  // A value that rounds up to a thousand is written in the next unit
  // ("1.00 兆字节", not "1000.00 千字节").
  while (hundredths >= 100'000 && unit + 1 < kUnits.size()) {
    ++unit;
    step *= 1000;
    hundredths = (magnitude + step / 2) / step;
  }
  const std::uint64_t whole = hundredths / 100;
  const std::uint64_t fraction = hundredths % 100;
  return std::string(bytes < 0 ? "-" : "") + std::to_string(whole) + "." +
         (fraction < 10 ? "0" : "") + std::to_string(fraction) + " " + std::string(kUnits[unit]);
}

}  // namespace orvane
