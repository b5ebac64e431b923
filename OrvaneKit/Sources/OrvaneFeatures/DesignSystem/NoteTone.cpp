/*
 * Maps each note tone to its default symbol and its symbol, fill and border colours; only the
 * warning tone has its own border colour.
 */
#include "OrvaneFeatures/DesignSystem/NoteTone.hpp"

namespace orvane {

NoteToneStyle noteStyle(NoteTone tone) {
  switch (tone) {
    case NoteTone::warning:
      return {"exclamationmark.triangle.fill", Theme::warning, Theme::warningSoft,
              Theme::warningBorder};
    case NoteTone::info:
      return {"info.circle", Theme::info, Theme::infoSoft, ViewColor::clear()};
    case NoteTone::accent:
      return {"sparkles", Theme::accent, Theme::accentSoft, ViewColor(Theme::brand, 0.25)};
  }
  // Reached only for a value outside the enumerators, which then looks like info.
  return {"info.circle", Theme::info, Theme::infoSoft, ViewColor::clear()};
}

}  // namespace orvane
