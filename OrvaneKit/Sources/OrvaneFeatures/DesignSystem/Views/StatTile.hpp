#pragma once

#include <string_view>

#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

class SymbolLabel;

// A small card with a labelled value: the title with its symbol (caption,
// semibold, secondary; the symbol in Theme::accent), the value, free space
// and a footer at the bottom (caption, secondary). At least 92 high, as wide
// as offered, radius 14, padding 14. Value and footer are the owner's widgets.
class StatTile : public CardBackground {
  Q_OBJECT

 public:
  StatTile(std::string_view title, std::string_view systemImage, QWidget* value = nullptr,
           QWidget* footer = nullptr, QWidget* parent = nullptr);

  void setTitle(std::string_view title);
  void setSystemImage(std::string_view systemImage);
  // Replace the value or footer widget; the old one is deleted, nullptr
  // leaves the place empty.
  void setValue(QWidget* value);
  void setFooter(QWidget* footer);

  QWidget* value() const { return value_; }
  QWidget* footer() const { return footer_; }
  SymbolLabel* titleLabel() const { return title_; }

  // A value text in the tile's large type (title 2, bold).
  static ThemeLabel* valueLabel(std::string_view text);
  // A footer text (caption, secondary).
  static ThemeLabel* footerLabel(std::string_view text);

 private:
  void replace(QWidget*& slot, QWidget* widget, int index);

  SymbolLabel* title_;
  QWidget* value_ = nullptr;
  QWidget* footer_ = nullptr;
};

}  // namespace orvane
