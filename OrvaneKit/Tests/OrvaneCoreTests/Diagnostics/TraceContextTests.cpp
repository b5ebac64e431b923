/*
 * Checks how trace contexts are created and serialized, and how diagnostic time is measured.
 * TraceContext::make starts a new trace with fresh trace and span identifiers when it has no
 * parent. With a parent, it continues the parent's trace, origin and device session under a new
 * span. The JSON tests pin the key names, show that optional keys are left out, and show that
 * decoding throws JsonDecodingError when a required key is missing or malformed.
 * saturatingNanoseconds clamps second-plus-attosecond durations into uint64 nanoseconds, and
 * DiagnosticClock is a non-decreasing source that can also wrap a fixed function.
 */
#include <gtest/gtest.h>

#include <limits>

#include "OrvaneCore/Diagnostics/DiagnosticClock.hpp"
#include "OrvaneCore/Diagnostics/TraceContext.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

TEST(TraceContext, RootHasNewIdentifiersAndTheGivenOrigin) {
  auto root = TraceContext::make(std::nullopt, DiagnosticOrigin::configuration);
  EXPECT_NE(root.traceID, root.spanID);
  EXPECT_FALSE(root.parentSpanID);
  EXPECT_FALSE(root.deviceSessionID);
  EXPECT_EQ(root.origin, DiagnosticOrigin::configuration);
  // A second root draws its own trace identifier rather than reusing the first one's.
  EXPECT_NE(TraceContext::make(std::nullopt, DiagnosticOrigin::app).traceID, root.traceID);

  auto session = UUID::random();
  EXPECT_EQ(TraceContext::make(std::nullopt, DiagnosticOrigin::app, session).deviceSessionID,
            session);
}

TEST(TraceContext, ChildInheritsTraceOriginAndSession) {
  auto session = UUID::random();
  auto parent = TraceContext::make(std::nullopt, DiagnosticOrigin::automation, session);
  // The child's own origin argument is ignored: the expectations below show the parent's origin is
  // kept.
  auto child = TraceContext::make(parent, DiagnosticOrigin::menuBar);
  EXPECT_EQ(child.origin, DiagnosticOrigin::automation);
  EXPECT_EQ(child.traceID, parent.traceID);
  EXPECT_EQ(child.parentSpanID, parent.spanID);
  EXPECT_NE(child.spanID, parent.spanID);
  EXPECT_EQ(child.deviceSessionID, session);

  auto other = UUID::random();
  // An explicit session argument overrides the inherited one, and the next child then inherits
  // that overriding session.
  auto explicitChild = TraceContext::make(parent, DiagnosticOrigin::app, other);
  EXPECT_EQ(explicitChild.deviceSessionID, other);
  EXPECT_EQ(TraceContext::make(explicitChild, DiagnosticOrigin::app).deviceSessionID, other);
}

TEST(TraceContext, JsonKeysAndRoundTrip) {
  auto root = TraceContext::make(std::nullopt, DiagnosticOrigin::keytest);
  Json json = root;
  std::vector<std::string> keys;
  for (auto& [key, value] : json.items()) keys.push_back(key);
  // The expected list is alphabetical, matching the object's iteration order; a root writes only
  // three keys, so absent parent span and session produce no key at all.
  EXPECT_EQ(keys, (std::vector<std::string>{"origin", "spanId", "traceId"}));
  EXPECT_EQ(json["traceId"], root.traceID.description());
  EXPECT_EQ(json["origin"], "keytest");
  // Round trip through text: writeJson then parseJson must decode back to an equal context.
  EXPECT_EQ(parseJson(writeJson(json)).get<TraceContext>(), root);

  auto child = TraceContext::make(root, DiagnosticOrigin::app, UUID::random());
  json = child;
  EXPECT_EQ(json["parentSpanId"], root.spanID.description());
  EXPECT_TRUE(json.contains("deviceSessionId"));
  EXPECT_EQ(json.get<TraceContext>(), child);

  // Each required key is removed in turn and must make decoding fail; the streamed key names the
  // failing case.
  for (const char* key : {"traceId", "spanId", "origin"}) {
    Json missing = child;
    missing.erase(key);
    EXPECT_THROW(missing.get<TraceContext>(), JsonDecodingError) << key;
  }
  Json badOrigin = child;
  // An origin string outside the enumeration is rejected rather than mapped to some default.
  badOrigin["origin"] = "elsewhere";
  EXPECT_THROW(badOrigin.get<TraceContext>(), JsonDecodingError);
  Json badID = child;
  badID["spanId"] = "not-a-uuid";
  EXPECT_THROW(badID.get<TraceContext>(), JsonDecodingError);
}

TEST(SaturatingNanoseconds, Table) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::int64_t seconds;
    std::int64_t attoseconds;
    std::uint64_t expected;
  };
  // Attoseconds are divided by 10^9 and truncated, e.g. 1 s plus 5e17 as gives 1 500 000 000 ns,
  // and a -5 as part on 3 s contributes nothing. 18 446 744 073 s is 18 446 744 073 000 000 000
  // ns, leaving 709 551 615 ns below kMax: a 709 551 614 ns fraction yields kMax - 1, and anything
  // larger, or one more second, saturates.
  const Case cases[] = {
      {-1, 0, 0},
      {-1, 999'999'999'999'999'999, 0},
      {1, 500'000'000'000'000'000, 1'500'000'000},
      {std::numeric_limits<std::int64_t>::max(), 0, kMax},
      {0, 999'999'999'999'999'999, 999'999'999},
      {0, 0, 0},
      {3, -5, 3'000'000'000},
      // The largest whole-second count that fits, plus a fraction that
      // would overflow.
      {18'446'744'073, 999'999'999'000'000'000, kMax},
      {18'446'744'073, 709'551'615'000'000'000, kMax},
      {18'446'744'073, 709'551'614'000'000'000, kMax - 1},
      {18'446'744'074, 0, kMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(saturatingNanoseconds(c.seconds, c.attoseconds), c.expected)
        << c.seconds << " s " << c.attoseconds << " as";
  }
  // The chrono overloads follow the same rule: a negative duration becomes 0, and milliseconds
  // convert to nanoseconds.
  EXPECT_EQ(saturatingNanoseconds(std::chrono::nanoseconds(-5)), 0u);
  EXPECT_EQ(saturatingNanoseconds(std::chrono::milliseconds(3)), 3'000'000u);
}

TEST(DiagnosticClock, ContinuousClockStartsNearZeroAndNeverDecreases) {
  auto clock = DiagnosticClock::continuous();
  auto first = clock.now();
  // The first reading must be under 60e9 ns, so the continuous clock does not report a large
  // absolute time.
  EXPECT_LT(first, 60'000'000'000u);
  auto previous = first;
  for (int i = 0; i < 1000; ++i) {
    auto reading = clock.now();
    // ASSERT stops at the first decrease, so a failure is reported once rather than up to 1000
    // times.
    ASSERT_GE(reading, previous);
    previous = reading;
  }
  // A DiagnosticClock can wrap any callable returning uint64_t, and now() returns what that
  // callable yields.
  DiagnosticClock fixed{[] { return std::uint64_t{42}; }};
  EXPECT_EQ(fixed.now(), 42u);
}
