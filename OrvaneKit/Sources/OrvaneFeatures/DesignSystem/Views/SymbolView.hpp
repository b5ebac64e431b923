#pragma once

#include <string>
#include <string_view>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

// One symbol (see SymbolIcon) drawn in a square of `size` pixels in a design
// colour; follows palette changes. Decorative: hidden from assistive
// technologies unless its owner names it.
class SymbolView : public QWidget {
  Q_OBJECT

 public:
  SymbolView(std::string_view symbol, double size, ViewColor color = ViewColor::primary(),
             QWidget* parent = nullptr);

  void setSymbol(std::string_view symbol);
  const std::string& symbol() const { return symbol_; }
  void setColor(const ViewColor& color);
  void setSymbolSize(double size);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string symbol_;
  double size_;
  ViewColor color_;
};

}  // namespace orvane
