#pragma once

#include <string>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

// The three looks of a note box; presentations pick one by case.
enum class NoteTone { warning, info, accent };

struct NoteToneStyle {
  std::string defaultSymbol;  // shown when the note names no symbol of its own
  ViewColor symbol;
  ViewColor fill;
  ViewColor border;  // clear for a box without a visible border
};

NoteToneStyle noteStyle(NoteTone tone);

}  // namespace orvane
