/*
 * Maps each badge tone to its foreground and capsule fill colours from the theme; neutral uses the
 * secondary view colour.
 */
#include "OrvaneFeatures/DesignSystem/BadgeTone.hpp"

namespace orvane {

BadgeToneColors badgeColors(BadgeTone tone) {
  switch (tone) {
    case BadgeTone::accent:
      return {Theme::accent, Theme::accentSoft};
    case BadgeTone::success:
      return {Theme::success, Theme::successSoft};
    case BadgeTone::warning:
      return {Theme::warning, Theme::warningSoft};
    case BadgeTone::neutral:
      return {ViewColor::secondary(), Theme::neutralFill};
    case BadgeTone::info:
      return {Theme::info, Theme::infoSoft};
  }
  // Reached only for a value outside the enumerators, which then looks neutral.
  return {ViewColor::secondary(), Theme::neutralFill};
}

}  // namespace orvane
