#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// A row of numbered steps, the one at `current` (counted from 0) under way.
// A `current` at or beyond the number of steps means every step is done; a
// negative one counts as 0.
struct StepIndicatorModel {
  enum class Step { finished, current, upcoming };

  std::vector<std::string> titles;
  std::int64_t current = 0;

  Step step(std::size_t index) const;
  // Whether the connector in front of step `index` (1 or more) is reached.
  bool isConnectorReached(std::size_t index) const;
  // What the whole row announces: "第 2 步，共 3 步：B", or "全部完成".
  std::string accessibilityLabel() const;

  friend bool operator==(const StepIndicatorModel&, const StepIndicatorModel&) = default;

 private:
  std::size_t currentIndex() const;
};

}  // namespace orvane
