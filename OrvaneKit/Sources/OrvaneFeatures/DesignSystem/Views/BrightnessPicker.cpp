/*
 * Shows the brightness level as a SegmentedPicker whose segments are the names in
 * LightingText::brightnessNames. It forwards segmentChosen as brightnessChosen and maps an outside
 * value to no selection.
 */
#include "OrvaneFeatures/DesignSystem/Views/BrightnessPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include "OrvanePresentation/LightingText.hpp"

namespace orvane {

namespace {

QStringList levelNames() {
  QStringList names;
  for (const auto name : LightingText::brightnessNames) {
    names << qText(name);
  }
  return names;
}

}  // namespace

BrightnessPicker::BrightnessPicker(std::string_view id, QWidget* parent)
    : SegmentedPicker(levelNames(), parent) {
  setObjectName(qText(id));
  setAccessibleName(QStringLiteral("亮度"));
  // Forwarding the signal as a signal passes the chosen segment's index through unchanged as the
  // level.
  connect(this, &SegmentedPicker::segmentChosen, this, &BrightnessPicker::brightnessChosen);
}

void BrightnessPicker::setValue(std::int64_t value) {
  // A value below 0 or at or above the segment count selects -1, which shows no segment instead of
  // clamping.
  setSelectedIndex(value >= 0 && value < count() ? static_cast<int>(value) : -1);
}

}  // namespace orvane

#include "moc_BrightnessPicker.cpp"
