#pragma once

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

// The five looks of a badge; presentations pick one by case.
enum class BadgeTone { accent, success, warning, neutral, info };

struct BadgeToneColors {
  ViewColor foreground;  // text and symbol
  ViewColor fill;        // capsule
};

BadgeToneColors badgeColors(BadgeTone tone);

}  // namespace orvane
