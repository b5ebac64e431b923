#pragma once

#include <optional>
#include <variant>

#include <QWidget>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

// A filled circle `diameter` points across: a connection's status light, the
// mark of an unsaved edit, the colour a profile lights in. Filled with a
// theme colour, or with a lighting colour inside a hairline in the border
// colour; random colours show as the circle of hues.
class Dot : public QWidget {
  Q_OBJECT

 public:
  explicit Dot(ViewColor color, int diameter = 6, QWidget* parent = nullptr);

  void setColor(ViewColor color);
  // None: random colours.
  void setLightingColor(std::optional<LEDColor> color);

  QSize sizeHint() const override { return {diameter_, diameter_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  using Fill = std::variant<ViewColor, std::optional<LEDColor>>;
  void setFill(Fill fill);

  int diameter_;
  Fill fill_;
};

}  // namespace orvane
