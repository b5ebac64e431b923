#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QAbstractButton>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

namespace orvane {

class Badge;
class SymbolView;
class ThemeLabel;

// One row of the main window's sidebar: a symbol (in the accent colour for
// the sections, the text's colour for the footer's buttons) and a title,
// optionally a badge at the trailing end. A selected row is filled
// with the brand colour, its symbol and title white; a disabled one is faint.
// The keyboard's focus ring runs along the row's edge, the fill kept apart
// from it by the ring's gap.
// A click only emits clicked(): the owner moves the selection from the state.
class SidebarRow : public KeyboardFocus<QAbstractButton> {
  Q_OBJECT

 public:
  SidebarRow(std::string_view title, std::string_view symbol,
             ViewColor symbolColor = ViewColor(Theme::accent), QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // A warning badge after the title ("实验"); none removes it.
  void setBadge(const std::optional<std::string>& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void applyColors();

  SymbolView* icon_;
  ThemeLabel* title_;
  Badge* badge_ = nullptr;
  ViewColor symbolColor_;
  bool selected_ = false;
};

}  // namespace orvane
