#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QPushButton>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"

namespace orvane {

// A push button in the design's looks, with an optional symbol before or
// after its title:
// - prominent: filled with the brand colour, white title (the main action);
// - destructive: filled with Theme::danger, white title;
// - bordered: a raised surface with a hairline border (secondary actions);
// - link: no chrome, the title in Theme::accent.
// The title is plain text; `&` shows as itself. Its accessible name is the
// title.
class ThemeButton : public KeyboardFocus<QPushButton> {
  Q_OBJECT

 public:
  enum class Style { prominent, destructive, bordered, link };
  enum class Size { small, regular, large };

  ThemeButton(std::string_view title, Style style = Style::bordered, QWidget* parent = nullptr);

  void setTitle(std::string_view title);
  void setStyle(Style style);
  void setControlSize(Size size);
  // A symbol before the title, or after it with `trailing` ("前往升级 ›").
  void setSymbol(std::optional<std::string> symbol, bool trailing = false);
  // Lets the button be narrower than its title, which it then shortens with
  // an ellipsis at `mode` (the whole title in its tooltip); titles that name
  // a path or a place the user chose. Qt::ElideNone (the default): the button
  // is always as wide as its title.
  void setTitleElision(Qt::TextElideMode mode);
  Qt::TextElideMode titleElision() const { return elision_; }

  Style buttonStyle() const { return style_; }

  // Whether it draws its focus ring now: when the keyboard brought the focus
  // to it, and whenever a dialog's default button holds it (Return and
  // Space go there, whichever way the focus came).
  bool drawsFocusRing() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont titleFont() const;
  double symbolSize() const;

  QString title_;
  Style style_;
  Size size_ = Size::regular;
  std::optional<std::string> symbol_;
  bool trailing_ = false;
  Qt::TextElideMode elision_ = Qt::ElideNone;
};

}  // namespace orvane
