/*
 * Limits a ring gauge's filled share to 0-1, so a fraction that is not a number gives a full ring.
 */
#include "OrvaneFeatures/DesignSystem/RingGaugeModel.hpp"

#include <cmath>

namespace orvane::RingGaugeModel {

double clampedFraction(double fraction) {
  const double upper = std::fmin(fraction, 1.0);  // fmin(NaN, 1) is 1
  return upper < 0 ? 0 : upper;
}

}  // namespace orvane::RingGaugeModel
