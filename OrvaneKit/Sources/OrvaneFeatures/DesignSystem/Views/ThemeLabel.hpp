#pragma once

#include <string_view>

#include <QLabel>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

// A text in one of the design's styles and colours. Shows its text as plain
// text (device, file and user texts are never markup) and follows palette
// changes between light and dark.
class ThemeLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ThemeLabel(QWidget* parent = nullptr);
  ThemeLabel(const QString& text, TextStyle style, ViewColor color = ViewColor::primary(),
             QWidget* parent = nullptr);

  void setText(std::string_view text);
  using QLabel::setText;

  // Lets a wrapped text break inside a word too long for a line as well (a
  // file's name, a path), so that the label never asks for more width than
  // a short word takes. For texts given through setText(std::string_view);
  // the accessible name stays the text as given.
  void setBreaksLongWords(bool breaks);

  void setTextStyle(TextStyle style, QFont::Weight weight);
  void setTextStyle(TextStyle style);
  void setColor(const ViewColor& color);
  const ViewColor& color() const { return color_; }

  // Lets the user select the text with the mouse (values worth copying:
  // identifiers, versions).
  void setSelectable(bool selectable);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColor();

  ViewColor color_;
  bool breaksLongWords_ = false;
};

}  // namespace orvane
