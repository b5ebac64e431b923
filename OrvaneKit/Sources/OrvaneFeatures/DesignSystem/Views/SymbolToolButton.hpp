#pragma once

#include <string>
#include <string_view>

#include <QToolButton>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

namespace orvane {

// A borderless button that shows only a symbol, in a design colour that
// follows the palette between light and dark (the banner's close button,
// a preset's menu button, the tray panel's footer), with the focus ring
// along its edge while the keyboard brought the focus there (the style's own
// mark, a tint, is left out: it was all but unseen).
class SymbolToolButton : public KeyboardFocus<QToolButton> {
  Q_OBJECT

 public:
  SymbolToolButton(std::string_view symbol, double size, ViewColor color,
                   QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;
  void initStyleOption(QStyleOptionToolButton* option) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyIcon();

  std::string symbol_;
  ViewColor color_;
};

}  // namespace orvane
