/*
 * Lays out the effect grid by computing how many tiles each row holds and builds each tile's
 * identifier.
 */
#include "OrvaneFeatures/DesignSystem/EffectGridModel.hpp"

#include <algorithm>

namespace orvane::EffectGridModel {

std::vector<std::size_t> rowSizes(std::size_t count, std::int64_t columns) {
  const auto perRow = static_cast<std::size_t>(std::max<std::int64_t>(columns, 1));
  std::vector<std::size_t> rows;
  // Example: 7 tiles in 3 columns give rows 3, 3, 1; zero tiles give no rows.
  for (std::size_t placed = 0; placed < count; placed += perRow) {
    rows.push_back(std::min(perRow, count - placed));
  }
  return rows;
}

std::string tileIdentifier(std::string_view prefix, std::uint8_t code) {
  return std::string(prefix) + "." + std::to_string(code);
}

}  // namespace orvane::EffectGridModel
