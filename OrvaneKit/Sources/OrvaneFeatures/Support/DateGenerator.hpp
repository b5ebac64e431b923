#pragma once

#include <chrono>
#include <functional>

namespace orvane {

// Where features take the current date from (the container's `now`, which it
// converts to): the name of a preset saved without one, a timestamp on a
// record. Dates are in the whole seconds that stored dates keep. Tests fix
// it. Safe to call from any thread.
class DateGenerator {
 public:
  using Date = std::chrono::sys_seconds;

  explicit DateGenerator(std::function<Date()> generate);

  Date operator()() const { return generate_(); }
  Date now() const { return generate_(); }

  // The system's wall clock, cut to the second.
  static DateGenerator live();
  // Always `date`.
  static DateGenerator constant(Date date);

 private:
  std::function<Date()> generate_;
};

}  // namespace orvane
