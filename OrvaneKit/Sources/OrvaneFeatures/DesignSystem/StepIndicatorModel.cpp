/*
 * Works out each step's state, each connector's state and the spoken label from one index, which
 * every method reads through currentIndex.
 */
#include "OrvaneFeatures/DesignSystem/StepIndicatorModel.hpp"

#include <algorithm>

namespace orvane {

std::size_t StepIndicatorModel::currentIndex() const {
  // A negative current counts as step 0, so the size_t cast never wraps to a huge index.
  return static_cast<std::size_t>(std::max<std::int64_t>(current, 0));
}

StepIndicatorModel::Step StepIndicatorModel::step(std::size_t index) const {
  const std::size_t at = currentIndex();
  if (index < at) return Step::finished;
  return index == at ? Step::current : Step::upcoming;
}

bool StepIndicatorModel::isConnectorReached(std::size_t index) const {
  // The connector in front of step index is reached once current is at or past it: current 2
  // reaches connectors 1 and 2.
  return currentIndex() >= index;
}

std::string StepIndicatorModel::accessibilityLabel() const {
  const std::size_t at = currentIndex();
  if (at >= titles.size()) return "全部完成";
  return "第 " + std::to_string(at + 1) + " 步，共 " + std::to_string(titles.size()) + " 步：" +
         titles[at];
}

}  // namespace orvane
