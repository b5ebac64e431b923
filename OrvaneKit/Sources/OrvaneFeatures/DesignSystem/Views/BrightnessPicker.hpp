#pragma once

#include <cstdint>
#include <string_view>

#include "OrvaneFeatures/DesignSystem/Views/SegmentedPicker.hpp"

namespace orvane {

// The brightness level 0-4 as segments "灭 低 中 高 全亮", named `id`, its
// accessible name "亮度". Shows `value` (no segment for a level outside 0-4)
// and reports a click as brightnessChosen(level). Disabled, it ignores input
// and keeps its look.
class BrightnessPicker : public SegmentedPicker {
  Q_OBJECT

 public:
  explicit BrightnessPicker(std::string_view id, QWidget* parent = nullptr);

  void setValue(std::int64_t value);

 signals:
  void brightnessChosen(int level);
};

}  // namespace orvane
