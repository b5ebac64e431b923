#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QWidget>

namespace orvane {

class ThemeLabel;

// One labelled value of a GroupedRows card: the title in the secondary colour
// in a 128-wide column, the value beside it over the rest of the width, 12
// apart, padded 14 × 10. A text value is selectable.
//
// With `id` the value widget carries it as its objectName; its accessible
// name is `summary` when given, else the value's own text.
class DetailRow : public QWidget {
  Q_OBJECT

 public:
  DetailRow(std::string_view title, QWidget* value, std::optional<std::string> id = std::nullopt,
            std::optional<std::string> summary = std::nullopt, QWidget* parent = nullptr);
  // A row whose value is a selectable, wrapping text.
  DetailRow(std::string_view title, std::string_view value,
            std::optional<std::string> id = std::nullopt,
            std::optional<std::string> summary = std::nullopt, QWidget* parent = nullptr);

  void setTitle(std::string_view title);
  // For rows with a text value: replaces the text (and the spoken text when
  // there is no summary).
  void setValueText(std::string_view value);
  void setSummary(std::optional<std::string> summary);

  QWidget* value() const { return value_; }
  ThemeLabel* titleLabel() const { return title_; }

 private:
  void applyAccessibility();

  ThemeLabel* title_;
  QWidget* value_;
  std::optional<std::string> id_;
  std::optional<std::string> summary_;
};

}  // namespace orvane
