#pragma once

#include <optional>
#include <string_view>

#include <QSpacerItem>
#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

class SymbolView;
class ThemeLabel;

// A label made of a symbol and a text, the symbol sized to the text style
// ("正在充电" with "bolt.fill", "灯效已修改，尚未写入键盘" with "circle.fill").
// Its accessible name is the text.
class SymbolLabel : public QWidget {
  Q_OBJECT

 public:
  SymbolLabel(std::string_view text, std::string_view symbol, TextStyle style = TextStyle::body,
              ViewColor color = ViewColor::primary(), QWidget* parent = nullptr);

  // A label whose text keeps to one line, cut with an ellipsis where the
  // width runs out and shown whole in its tooltip. It asks for no width of
  // its own, so that a long text (a file's name) never widens its window.
  static SymbolLabel* oneLine(std::string_view symbol, TextStyle style, ViewColor color,
                              QWidget* parent = nullptr);

  void setText(std::string_view text);
  void setSymbol(std::string_view symbol);
  void setColor(const ViewColor& color);
  // A colour for the symbol alone; absent, it takes the text's colour.
  void setSymbolColor(std::optional<ViewColor> color);
  // The symbol at a smaller scale beside the text (about 0.75 of the text).
  void setSmallSymbol(bool small);
  void setTextStyle(TextStyle style, QFont::Weight weight);

  ThemeLabel* textLabel() const { return text_; }
  SymbolView* symbolView() const { return symbol_; }

 private:
  SymbolLabel(std::string_view text, std::string_view symbol, TextStyle style, ViewColor color,
              ThemeLabel* textLabel, QWidget* parent);

  void applyColors();
  void applySymbolSize();

  SymbolView* symbol_;
  ThemeLabel* text_;
  // Above the symbol: centres it on the text's first line.
  QSpacerItem* symbolOffset_;
  ViewColor color_;
  std::optional<ViewColor> symbolColor_;
  bool small_ = false;
};

}  // namespace orvane
