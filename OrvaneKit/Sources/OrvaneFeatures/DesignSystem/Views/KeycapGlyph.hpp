#pragma once

#include <optional>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

class QPainter;

namespace orvane {

// The application's keycap mark, filled or outlined, drawn from the
// top-left corner at the size of the smaller side of the widget (an 18 × 18
// design). It takes the colour of where it is placed: the palette's text
// colour unless its owner gives one (white on the brand gradient).
class KeycapGlyph : public QWidget {
  Q_OBJECT

 public:
  explicit KeycapGlyph(bool filled, QWidget* parent = nullptr);

  void setFilled(bool filled);
  bool filled() const { return filled_; }
  void setColor(std::optional<ViewColor> color);

  // Draws the glyph with its top-left corner at `origin`, `side` long, for
  // other drawings (the tray icon). An outline is at least `minimumLine`
  // pixels wide, so that it holds at a small size.
  static void draw(QPainter& painter, QPointF origin, double side, bool filled, const QColor& color,
                   double minimumLine = 0);

  QSize sizeHint() const override { return {18, 18}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool filled_;
  std::optional<ViewColor> color_;
};

}  // namespace orvane
