#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "OrvaneFeatures/Support/TestClock.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"
#include "Support/FailOnIssues.hpp"
#include "Support/IssueRecorder.hpp"
#include "Support/RuntimeTestFeatures.hpp"

namespace orvane::testing {

using J = JobsFeature;
using P = ParentFeature;

// A test clock and a probe for the test features; every issue reported while
// a test runs fails it, unless the test captures issues itself.
class RuntimeTest : public ::testing::Test {
 protected:
  J jobs() const { return J(clock, probe); }
  P parent() const { return P(clock, probe); }
  TestStore<J>::Options jobsOptions() const { return {.clock = clock}; }
  TestStore<P>::Options parentOptions() const { return {.clock = clock}; }

  FailOnIssues failOnIssues;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
};

}  // namespace orvane::testing
