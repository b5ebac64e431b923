#include "OrvaneFeatures/Support/DateGenerator.hpp"

#include <utility>

#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

DateGenerator::DateGenerator(std::function<Date()> generate) : generate_(std::move(generate)) {}

DateGenerator DateGenerator::live() {
  return DateGenerator([] { return std::chrono::system_clock::now(); });
}

DateGenerator DateGenerator::constant(Date date) {
  return DateGenerator([date] { return date; });
}

DateGenerator DateGenerator::unimplemented() {
  return DateGenerator([] {
    reportUnimplemented("DateGenerator", "now");
    return Date{};
  });
}

}  // namespace orvane
