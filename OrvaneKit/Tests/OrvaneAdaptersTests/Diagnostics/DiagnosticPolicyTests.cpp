/*
 * Tests DiagnosticPolicy, which decides whether diagnostic events and failures get recorded. Every
 * policy is built by PolicyFixture on two fake clocks that the test moves by hand: the monotonic
 * one drives mode lapses and the counting windows, and the wall one only supplies the expiry that
 * is reported. admits applies the mode, a one-in-divisor sampling counter and per-window limits on
 * traces and on samples per trace. admitsFailure keeps a separate count per operation, and moving
 * the monotonic clock to kMinute or later starts a fresh window for both tables.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "DiagnosticTestSupport.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticPolicy.hpp"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// 60 × 1,000,000,000 = 60,000,000,000 ns; setting the monotonic clock to this value is how the
// tests step into the next counting window.
constexpr std::uint64_t kMinute = 60 * kSecond;

// The fake clocks hold their time behind shared pointers, so moving the fixture's clocks after
// make() is seen by a policy already built from them.
struct PolicyFixture {
  FakeMonotonic monotonic;
  FakeWall wall;

  // The configuration defaults to DiagnosticPolicyConfiguration{}, the values that
  // HoldsTheDefaults pins down.
  std::unique_ptr<DiagnosticPolicy> make(DiagnosticMode mode,
                                         DiagnosticPolicyConfiguration configuration = {}) {
    return std::make_unique<DiagnosticPolicy>(mode, configuration, monotonic.clock(), wall.clock());
  }
};

// Writes the low 16 bits of n into the last two bytes and leaves the rest zero, so each n from 0
// to 65535 gives a distinct trace ID; trace(99) and trace(500) are different traces.
UUID trace(int n) {
  UUID::Bytes bytes{};
  bytes[15] = static_cast<std::uint8_t>(n);
  bytes[14] = static_cast<std::uint8_t>(n >> 8);
  return UUID(bytes);
}

// Spends sampling counter hits until the next call is the admitting one.
void alignCounter(DiagnosticPolicy& policy, std::uint64_t divisor) {
  // Makes divisor − 1 calls, so if the counter was just admitting, the next sampled call is the
  // next admitting one. The calls carry no trace, so they take up no trace slot and no sample of
  // any trace.
  for (std::uint64_t i = 0; i + 1 < divisor; ++i) {
    policy.admits(DiagnosticOperation::mailbox, std::nullopt);
  }
}

}  // namespace

// Worked sizes: 4,194,304 is 4 × 1024 × 1024 and 33,554,432 is 32 MiB; 604,800 s is 7 × 86,400 s,
// seven days; exportBytes is 20 MiB and exportRetention is one day. The durations 900 s and 600 s
// are 15 and 10 minutes.
TEST(DiagnosticPolicyConfiguration, HoldsTheDefaults) {
  DiagnosticPolicyConfiguration configuration;
  EXPECT_EQ(configuration.journal, DiagnosticJournalLimits{});
  EXPECT_EQ(configuration.journal.normalCapacity, 2048);
  EXPECT_EQ(configuration.journal.importantCapacity, 256);
  EXPECT_EQ(configuration.journal.segmentBytes, 4'194'304);
  EXPECT_EQ(configuration.journal.totalBytes, 33'554'432);
  EXPECT_EQ(configuration.journal.retention, 604'800.0);
  EXPECT_EQ(configuration.journal.snapshotRecords, 10'000);
  EXPECT_EQ(configuration.journal.snapshotBytes, 16'777'216);
  EXPECT_EQ(configuration.detailedDuration, 900s);
  EXPECT_EQ(configuration.profileDuration, 600s);
  EXPECT_EQ(configuration.detailSampleDivisor, 64u);
  EXPECT_EQ(configuration.tracesPerWindow, 128);
  EXPECT_EQ(configuration.samplesPerTrace, 256);
  EXPECT_EQ(configuration.failuresPerOperation, 30);
  EXPECT_EQ(configuration.exportBytes, 20'971'520);
  EXPECT_EQ(configuration.exportRetention, 86'400.0);
  EXPECT_EQ(configuration.exportTimeout, std::chrono::seconds(30));
}

TEST(DiagnosticPolicy, TemporaryModesLapseToStandardOnTheMonotonicClock) {
  struct Case {
    DiagnosticMode mode;
    std::uint64_t lifetime;
  };
  // The lifetimes match the defaults, profileDuration 600 s and detailedDuration 900 s, in
  // monotonic nanoseconds.
  for (auto c : {Case{DiagnosticMode::profile, 600 * kSecond},
                 Case{DiagnosticMode::detailed, 900 * kSecond}}) {
    PolicyFixture fixture;
    fixture.monotonic.set(5 * kSecond);
    auto policy = fixture.make(c.mode);
    // The reported expiry is the wall time at construction plus the lifetime, while the lapse
    // itself is measured from the monotonic time at construction (5 s here).
    auto expires = FakeWall::start() + std::chrono::nanoseconds(c.lifetime);
    EXPECT_EQ(policy->currentMode(), (DiagnosticPolicy::CurrentMode{c.mode, expires}));
    // The wall clock plays no part in the lapse.
    fixture.wall.advance(24h);
    // One nanosecond before construction time + lifetime the mode still holds; at exactly that
    // time it has lapsed, so the bound is exclusive.
    fixture.monotonic.set(5 * kSecond + c.lifetime - 1);
    EXPECT_EQ(policy->currentMode().mode, c.mode);
    fixture.monotonic.set(5 * kSecond + c.lifetime);
    // After the lapse the mode is standard with no expiry, and standard still counts as enabled.
    EXPECT_EQ(policy->currentMode(), (DiagnosticPolicy::CurrentMode{DiagnosticMode::standard, {}}));
    EXPECT_TRUE(policy->isEnabled());
  }
}

TEST(DiagnosticPolicy, SwitchingAgainRestartsTheLifetime) {
  PolicyFixture fixture;
  auto policy = fixture.make(DiagnosticMode::standard);
  EXPECT_EQ(policy->currentMode().expires, std::nullopt);
  policy->setMode(DiagnosticMode::detailed);
  fixture.monotonic.advance(5min);
  fixture.wall.advance(5min);
  // At 5 min a second setMode(detailed) restarts the 15-minute lifetime from now, so the expiry
  // becomes start + 5 min + 15 min rather than start + 15 min.
  policy->setMode(DiagnosticMode::detailed);
  EXPECT_EQ(policy->currentMode().expires, FakeWall::start() + 5min + 15min);
  fixture.monotonic.advance(15min - 1ns);
  EXPECT_EQ(policy->currentMode().mode, DiagnosticMode::detailed);
  // off is permanent: it carries no expiry, even when set while a temporary mode is running.
  policy->setMode(DiagnosticMode::off);
  EXPECT_EQ(policy->currentMode(), (DiagnosticPolicy::CurrentMode{DiagnosticMode::off, {}}));
}

TEST(DiagnosticPolicy, ModesDecideWhatIsAdmitted) {
  struct Case {
    DiagnosticMode mode;
    DiagnosticOperation operation;
    bool admitted;
  };
  // hidSend is sampled and standard turns it away, whereas configurationWrite is admitted under
  // standard and detailed. off admits neither kind.
  std::vector<Case> cases{
      {DiagnosticMode::standard, DiagnosticOperation::hidSend, false},
      {DiagnosticMode::standard, DiagnosticOperation::configurationWrite, true},
      {DiagnosticMode::detailed, DiagnosticOperation::configurationWrite, true},
      {DiagnosticMode::profile, DiagnosticOperation::launch, true},
      {DiagnosticMode::off, DiagnosticOperation::configurationWrite, false},
      {DiagnosticMode::off, DiagnosticOperation::hidSend, false},
  };
  for (const auto& c : cases) {
    PolicyFixture fixture;
    auto policy = fixture.make(c.mode);
    EXPECT_EQ(policy->admits(c.operation, trace(1)), c.admitted)
        << toString(c.mode) << " " << toString(c.operation);
  }
}

TEST(DiagnosticPolicy, OffStillCountsFailures) {
  PolicyFixture fixture;
  // off disables recording (isEnabled is false), but admitsFailure still counts.
  auto policy = fixture.make(DiagnosticMode::off);
  EXPECT_FALSE(policy->isEnabled());
  DiagnosticPolicyConfiguration configuration;
  // The default limit of 30 failures per operation per window lets exactly 30 through, and the
  // 31st is refused.
  for (int i = 0; i < configuration.failuresPerOperation; ++i) {
    EXPECT_TRUE(policy->admitsFailure(DiagnosticOperation::vendorExchange)) << i;
  }
  EXPECT_FALSE(policy->admitsFailure(DiagnosticOperation::vendorExchange));
  // Counts are kept per operation, so mailbox is unaffected by vendorExchange having used its 30.
  EXPECT_TRUE(policy->admitsFailure(DiagnosticOperation::mailbox));
  fixture.monotonic.set(kMinute);
  // At kMinute a new window begins and the vendorExchange count starts again from zero.
  EXPECT_TRUE(policy->admitsFailure(DiagnosticOperation::vendorExchange));
}

TEST(DiagnosticPolicy, SamplesOneInDivisor) {
  PolicyFixture fixture;
  auto policy = fixture.make(DiagnosticMode::detailed);
  // With the default divisor of 64, the first 63 sampled calls are refused and the 64th is
  // admitted.
  for (int i = 1; i <= 63; ++i)
    EXPECT_FALSE(policy->admits(DiagnosticOperation::mailbox, trace(1)));
  EXPECT_TRUE(policy->admits(DiagnosticOperation::mailbox, trace(1)));
  // The same count of 63 refusals and then one admission repeats for keyDecode right after the
  // mailbox admission.
  for (int i = 1; i <= 63; ++i)
    EXPECT_FALSE(policy->admits(DiagnosticOperation::keyDecode, trace(1)));
  EXPECT_TRUE(policy->admits(DiagnosticOperation::keyDecode, trace(1)));
}

TEST(DiagnosticPolicy, DivisorZeroOrOneAdmitsEverySampledEvent) {
  // Both 0 and 1 are treated as "no thinning", so only the other limits remain.
  for (std::uint64_t divisor : {0u, 1u}) {
    PolicyFixture fixture;
    DiagnosticPolicyConfiguration configuration;
    configuration.detailSampleDivisor = divisor;
    configuration.samplesPerTrace = 3;
    auto policy = fixture.make(DiagnosticMode::profile, configuration);
    // samplesPerTrace = 3 lets trace(1) through three times and refuses the fourth, while an event
    // without a trace is still admitted.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, trace(1)));
    EXPECT_FALSE(policy->admits(DiagnosticOperation::hidSend, trace(1)));
    EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, std::nullopt));
  }
}

TEST(DiagnosticPolicy, TraceLimitsHoldPerWindow) {
  PolicyFixture fixture;
  DiagnosticPolicyConfiguration configuration;
  configuration.detailSampleDivisor = 1;
  configuration.tracesPerWindow = 4;
  configuration.samplesPerTrace = 6;
  auto policy = fixture.make(DiagnosticMode::detailed, configuration);
  // Traces 0 to 3 fill the window limit of 4, and each has used one of its 6 samples.
  for (int t = 0; t < 4; ++t) EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, trace(t)));
  // A full window takes no new trace...
  EXPECT_FALSE(policy->admits(DiagnosticOperation::hidSend, trace(99)));
  // ...while one already in it goes on up to its sample limit.
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, trace(0)));
  // trace(0) has used 1 + 5 = 6 samples, so this seventh sample is refused.
  EXPECT_FALSE(policy->admits(DiagnosticOperation::hidSend, trace(0)));
  // Events without a trace are admitted regardless.
  EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, std::nullopt));
  // The next window starts afresh.
  fixture.monotonic.set(kMinute);
  // In the new window trace(99) gets one of the 4 fresh trace slots, and trace(0)'s sample count
  // has been reset.
  EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, trace(99)));
  EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, trace(0)));
}

TEST(DiagnosticPolicy, DefaultTraceLimitsWithAlignedCounter) {
  PolicyFixture fixture;
  auto policy = fixture.make(DiagnosticMode::detailed);
  // Each admission is preceded by 63 untraced calls, so every traced call lands on the admitting
  // turn of the default divisor; 128 traces fill tracesPerWindow.
  for (int t = 0; t < 128; ++t) {
    alignCounter(*policy, 64);
    ASSERT_TRUE(policy->admits(DiagnosticOperation::mailbox, trace(t))) << t;
  }
  alignCounter(*policy, 64);
  // This call lands on an admitting turn but trace(500) is new and the window is full, so it is
  // refused.
  EXPECT_FALSE(policy->admits(DiagnosticOperation::mailbox, trace(500)));
  alignCounter(*policy, 64);
  // trace(3) is already in the window and has used 1 of its 256 samples, so it is still admitted.
  EXPECT_TRUE(policy->admits(DiagnosticOperation::mailbox, trace(3)));
}

TEST(DiagnosticPolicy, ZeroOrNegativeLimitsAdmitNothingOfTheirKind) {
  PolicyFixture fixture;
  DiagnosticPolicyConfiguration configuration;
  configuration.detailSampleDivisor = 1;
  // tracesPerWindow 0 refuses every traced event, and a negative failuresPerOperation refuses
  // every failure; untraced events do not depend on either limit.
  configuration.tracesPerWindow = 0;
  configuration.failuresPerOperation = -1;
  auto policy = fixture.make(DiagnosticMode::detailed, configuration);
  EXPECT_FALSE(policy->admits(DiagnosticOperation::hidSend, trace(1)));
  EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, std::nullopt));
  EXPECT_FALSE(policy->admitsFailure(DiagnosticOperation::hidSend));

  configuration.tracesPerWindow = 10;
  // A trace may be admitted to the window, but with zero samples allowed not even its first sample
  // passes.
  configuration.samplesPerTrace = 0;
  auto noSamples = fixture.make(DiagnosticMode::detailed, configuration);
  EXPECT_FALSE(noSamples->admits(DiagnosticOperation::hidSend, trace(1)));
}

TEST(DiagnosticPolicy, AWindowChangeEmptiesBothTables) {
  PolicyFixture fixture;
  DiagnosticPolicyConfiguration configuration;
  configuration.detailSampleDivisor = 1;
  // With one trace and one failure allowed per window, a reset is visible as soon as a second one
  // passes.
  configuration.tracesPerWindow = 1;
  configuration.failuresPerOperation = 1;
  auto policy = fixture.make(DiagnosticMode::detailed, configuration);

  // Noticed by admitsFailure: the trace table is emptied as well.
  EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, trace(1)));
  EXPECT_FALSE(policy->admits(DiagnosticOperation::hidSend, trace(2)));
  fixture.monotonic.set(kMinute);
  // This admitsFailure is the first call after the window change. The trace table must be reset by
  // it too, or trace(2) below would still find the single trace slot taken by trace(1).
  EXPECT_TRUE(policy->admitsFailure(DiagnosticOperation::hidSend));
  EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, trace(2)));

  // Noticed by admits: the failure table is emptied as well.
  EXPECT_FALSE(policy->admitsFailure(DiagnosticOperation::hidSend));
  fixture.monotonic.set(2 * kMinute);
  // Here admits is the first call in the window that begins at 2 × kMinute, and the failure
  // admitted just after shows that the failure table was reset along with the trace table.
  EXPECT_TRUE(policy->admits(DiagnosticOperation::hidSend, trace(3)));
  EXPECT_TRUE(policy->admitsFailure(DiagnosticOperation::hidSend));
}

TEST(DiagnosticPolicy, SampledOperationsAreTheTwelveHighVolumeOnes) {
  int sampled = 0;
  for (auto operation : allDiagnosticOperations()) {
    // isSampled must agree with isHighFrequency for every operation in allDiagnosticOperations,
    // and the count pins that set at 12.
    EXPECT_EQ(DiagnosticPolicy::isSampled(operation), isHighFrequency(operation))
        << toString(operation);
    sampled += DiagnosticPolicy::isSampled(operation);
  }
  EXPECT_EQ(sampled, 12);
}

TEST(DiagnosticPolicy, HugeDurationsSaturate) {
  PolicyFixture fixture;
  DiagnosticPolicyConfiguration configuration;
  // detailedDuration is set to the largest nanoseconds value, and profileDuration to a negative
  // duration.
  configuration.detailedDuration = std::chrono::nanoseconds::max();
  configuration.profileDuration = -5s;
  auto policy = fixture.make(DiagnosticMode::detailed, configuration);
  EXPECT_EQ(policy->currentMode().mode, DiagnosticMode::detailed);
  // Adding the maximum duration to the wall start would overflow, so the expiry is clamped to
  // time_point::max instead of wrapping to an earlier time.
  EXPECT_EQ(policy->currentMode().expires, std::chrono::system_clock::time_point::max());
  policy->setMode(DiagnosticMode::profile);  // a negative lifetime lapses at once
  EXPECT_EQ(policy->currentMode().mode, DiagnosticMode::standard);
}
