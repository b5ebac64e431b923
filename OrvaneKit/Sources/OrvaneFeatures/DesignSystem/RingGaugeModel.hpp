#pragma once

namespace orvane::RingGaugeModel {

// The filled share of the ring: `fraction` limited to 0-1. The upper limit
// follows IEEE minNum, so a fraction that is not a number fills the ring.
double clampedFraction(double fraction);

}  // namespace orvane::RingGaugeModel
