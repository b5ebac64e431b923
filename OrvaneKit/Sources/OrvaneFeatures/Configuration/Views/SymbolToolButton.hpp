#pragma once

#include <string>
#include <string_view>

#include <QToolButton>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

// A borderless button that shows only a symbol, in a design colour that
// follows the palette between light and dark (the banner's close button,
// a preset's menu button).
class SymbolToolButton : public QToolButton {
  Q_OBJECT

 public:
  SymbolToolButton(std::string_view symbol, double size, ViewColor color,
                   QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyIcon();

  std::string symbol_;
  ViewColor color_;
};

}  // namespace orvane
