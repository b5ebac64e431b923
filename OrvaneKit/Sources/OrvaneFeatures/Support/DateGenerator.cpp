/*
 * Builds DateGenerators from a function: live reads the system wall clock and floors it to whole
 * seconds, while constant captures one date and returns it on every call.
 */
#include "OrvaneFeatures/Support/DateGenerator.hpp"

#include <utility>

namespace orvane {

DateGenerator::DateGenerator(std::function<Date()> generate) : generate_(std::move(generate)) {}

DateGenerator DateGenerator::live() {
  return DateGenerator(
      [] { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); });
}

DateGenerator DateGenerator::constant(Date date) {
  return DateGenerator([date] { return date; });
}

}  // namespace orvane
