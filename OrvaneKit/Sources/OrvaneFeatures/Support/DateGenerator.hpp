#pragma once

#include <chrono>
#include <functional>

namespace orvane {

// Where features take the current date from (`now`): the name of a preset
// saved without one, a timestamp on a record. Tests fix it. Safe to call from
// any thread.
class DateGenerator {
 public:
  using Date = std::chrono::system_clock::time_point;

  explicit DateGenerator(std::function<Date()> generate);

  Date operator()() const { return generate_(); }
  Date now() const { return generate_(); }

  // The system's wall clock.
  static DateGenerator live();
  // Always `date`.
  static DateGenerator constant(Date date);
  // Reports "Unimplemented: 'DateGenerator.now'" on every call and answers
  // the Unix epoch: the value of a test that did not say which date it wants.
  static DateGenerator unimplemented();

 private:
  std::function<Date()> generate_;
};

}  // namespace orvane
