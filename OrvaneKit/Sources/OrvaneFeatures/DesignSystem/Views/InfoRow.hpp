#pragma once

#include <optional>
#include <string>
#include <string_view>

class QGridLayout;
class QWidget;

namespace orvane {

class ThemeLabel;

// One row of a two-column information grid: the title right-aligned in the
// secondary colour, the value left-aligned and selectable. With an
// identifier the value cell carries it as its object name, and with a summary
// too it is read by assistive technology as that summary alone (a summary
// without an identifier is ignored).
struct InfoRow {
  // Adds the row at `row` of `grid`, which takes ownership of the value.
  // Returns the title label.
  static ThemeLabel* add(QGridLayout& grid, int row, std::string_view title, QWidget* value,
                         std::optional<std::string> id = std::nullopt,
                         std::optional<std::string> summary = std::nullopt);

  // Brings an added row's value cell up to date with a new summary.
  static void setSummary(QWidget* value, const std::optional<std::string>& id,
                         const std::optional<std::string>& summary);
};

}  // namespace orvane
