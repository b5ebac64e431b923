#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

// A circular progress ring: a Theme::neutralFill track and, from the top
// clockwise, an arc of `fraction` (clamped, see RingGaugeModel) in `tint`
// with round caps; an optional label in the middle. The ring fits the largest
// square inside the widget, its stroke inside that square. Decorative: the
// owner gives the spoken value.
class RingGauge : public QWidget {
  Q_OBJECT

 public:
  RingGauge(double fraction, ViewColor tint, double lineWidth,
            std::optional<std::string> label = std::nullopt, QWidget* parent = nullptr);

  void setFraction(double fraction);
  void setTint(ViewColor tint);
  void setLabel(std::optional<std::string> label);

  double fraction() const { return fraction_; }
  // The share of the ring that is drawn filled.
  double shownFraction() const;
  const std::optional<std::string>& label() const { return label_; }

  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_;
  ViewColor tint_;
  double lineWidth_;
  std::optional<std::string> label_;
};

}  // namespace orvane
