/*
 * Places a RingGauge and a bolt badge by fixed geometry, without a layout, and keeps ring value,
 * tint, number, bolt and spoken label in step through setBattery alone. The ring fills 38×38 from
 * the origin; the 13-square badge overhangs its lower right corner by 3, so the widget is 41×41.
 */
#include "OrvaneFeatures/MenuBar/Views/BatteryRing.hpp"

#include <string>

#include "OrvaneFeatures/DesignSystem/Views/RingGauge.hpp"
#include "OrvaneFeatures/MenuBar/Views/SuccessBadge.hpp"

namespace orvane {

namespace {

constexpr int kRingSide = 38;
constexpr int kBadge = 13;  // the bolt (8) with 2.5 of padding around it
constexpr int kBadgeOffset = 3;

}  // namespace

BatteryRing::BatteryRing(QWidget* parent)
    : QWidget(parent),
      gauge_(new RingGauge(0, ViewColor(Theme::success), 4, std::string("—"), this)),
      bolt_(new SuccessBadge(std::string("bolt.fill"), 2.5, this)),
      tint_(Theme::success) {
  gauge_->setGeometry(0, 0, kRingSide, kRingSide);
  // The badge starts at 38 − 13 + 3 = 28 and ends at 41, 3 past the ring; sizeHint adds those 3 so
  // it is not clipped.
  bolt_->setGeometry(kRingSide - kBadge + kBadgeOffset, kRingSide - kBadge + kBadgeOffset, kBadge,
                     kBadge);
  bolt_->hide();
  setFixedSize(sizeHint());
  setAccessibleName(accessibleText(std::nullopt, false));
}

QSize BatteryRing::sizeHint() const { return {kRingSide + kBadgeOffset, kRingSide + kBadgeOffset}; }

bool BatteryRing::showsBolt() const { return !bolt_->isHidden(); }

void BatteryRing::setBattery(std::optional<int> percent, bool isCharging) {
  // No reading draws an empty ring; 85 fills 0.85 of it.
  gauge_->setFraction(percent ? *percent / 100.0 : 0.0);
  // Low means 19 or less while not charging: 19 uncharged is danger, 19 charging or 20 is success,
  // and no reading is never low.
  const bool low = percent && *percent <= 19 && !isCharging;
  tint_ = ViewColor(low ? Theme::danger : Theme::success);
  gauge_->setTint(tint_);
  gauge_->setLabel(percent ? std::to_string(*percent) : std::string("—"));
  bolt_->setVisible(isCharging);
  setAccessibleName(accessibleText(percent, isCharging));
}

QString BatteryRing::accessibleText(std::optional<int> percent, bool isCharging) {
  if (!percent) return QStringLiteral("电量未知");
  QString text = QStringLiteral("电量 %1%").arg(*percent);
  if (isCharging) text += QStringLiteral("，充电中");
  return text;
}

}  // namespace orvane

#include "moc_BatteryRing.cpp"
