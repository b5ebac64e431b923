#pragma once

#include <optional>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

class RingGauge;

// The battery level as a ring 38 across: success-tinted, or error-tinted at
// 19 % and below while not charging; the number in the middle ("—" before
// the first reading); a bolt badge at the lower right while charging. One
// accessible element: "电量 85%，充电中", "电量未知".
class BatteryRing : public QWidget {
  Q_OBJECT

 public:
  explicit BatteryRing(QWidget* parent = nullptr);

  void setBattery(std::optional<int> percent, bool isCharging);

  RingGauge* gauge() const { return gauge_; }
  // The ring's colour: Theme::success, or Theme::danger when low.
  const ViewColor& tint() const { return tint_; }
  bool showsBolt() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The spoken label of a reading.
  static QString accessibleText(std::optional<int> percent, bool isCharging);

 private:
  RingGauge* gauge_;
  QWidget* bolt_;
  ViewColor tint_;
};

}  // namespace orvane
