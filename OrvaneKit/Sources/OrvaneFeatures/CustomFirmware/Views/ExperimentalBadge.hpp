#pragma once

#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"

namespace orvane {

// "实验性": an option whose behaviour comes from reverse engineering and has
// not been confirmed on a real keyboard. Its tooltip says so.
class ExperimentalBadge : public Badge {
  Q_OBJECT

 public:
  explicit ExperimentalBadge(QWidget* parent = nullptr);
};

}  // namespace orvane
