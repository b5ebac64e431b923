#pragma once

#include <QWidget>

#include "OrvaneCore/Domain/LEDColor.hpp"

namespace orvane {

class ThemeLabel;

// One colour as a 16-point rounded square beside its text ("#12AB34", caption,
// monospaced). The text is selectable and is the swatch's accessible name.
class ColorSwatchLabel : public QWidget {
  Q_OBJECT

 public:
  explicit ColorSwatchLabel(LEDColor color, QWidget* parent = nullptr);

  void setColor(LEDColor color);
  LEDColor color() const { return color_; }

 private:
  class Swatch;

  LEDColor color_;
  Swatch* swatch_;
  ThemeLabel* text_;
};

}  // namespace orvane
