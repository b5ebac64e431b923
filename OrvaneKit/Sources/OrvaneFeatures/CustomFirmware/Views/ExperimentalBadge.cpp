/*
 * A warning-toned badge whose tooltip text also serves as its accessible description.
 */
#include "OrvaneFeatures/CustomFirmware/Views/ExperimentalBadge.hpp"

namespace orvane {

ExperimentalBadge::ExperimentalBadge(QWidget* parent)
    : Badge("实验性", BadgeTone::warning, std::nullopt, parent) {
  setToolTip(QStringLiteral("按逆向分析得出，尚未在真机上确认行为"));
  setAccessibleName(QStringLiteral("实验性"));
  setAccessibleDescription(toolTip());
}

}  // namespace orvane

#include "moc_ExperimentalBadge.cpp"
