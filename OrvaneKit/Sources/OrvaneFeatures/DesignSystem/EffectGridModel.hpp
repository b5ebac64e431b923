#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::EffectGridModel {

// Metrics of the regular and the compact grid, in points.
constexpr double spacing(bool compact) { return compact ? 6 : 8; }
constexpr double tileHeight(bool compact) { return compact ? 48 : 62; }
constexpr double symbolHeight(bool compact) { return compact ? 18 : 22; }
constexpr double labelSpacing(bool compact) { return compact ? 3 : 6; }
constexpr double minimumColumnWidth = 10;

// How many tiles stand in each row when `count` tiles fill `columns` columns
// row by row; a column count below 1 counts as 1.
std::vector<std::size_t> rowSizes(std::size_t count, std::int64_t columns);

// "<prefix>.<code in decimal>".
std::string tileIdentifier(std::string_view prefix, std::uint8_t code);

}  // namespace orvane::EffectGridModel
