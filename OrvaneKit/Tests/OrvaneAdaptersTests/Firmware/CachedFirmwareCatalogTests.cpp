/*
 * Tests CachedFirmwareCatalog against ControlledCatalog, a base port that records each request and
 * blocks it until the test answers, unless answer or failure is set. Caller runs cache.releases on
 * a detached thread with its own stop_source, so several callers can wait on one request while the
 * test watches waiterCount and runningRequests. Fixture gives the cache a 300-second lifetime and
 * a clock read from the atomic nowNs, so expiry is stepped with setNow rather than real time. The
 * tests cover request sharing, the exact expiry instant, uncached failures, cancelling one or all
 * waiters, and the origin seen by the base.
 */
#include "OrvaneAdapters/Firmware/CachedFirmwareCatalog.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

using Releases = std::vector<FirmwareRelease>;

// One-entry list whose name and download address both come from name, so lists built from
// different names compare unequal.
Releases list(const std::string& name) {
  return {FirmwareRelease(name, 1, "0117", "0.1.1.7", "https://example.com/" + name + ".exe",
                          "0123456789ABCDEF0123456789ABCDEF", false)};
}

// A base catalog whose every request waits until the test answers it. With
// `answer` set, requests are answered at once instead.
class ControlledCatalog final : public FirmwareCatalogPort {
 public:
  // The test answers the copy returned by call(), while releases() waits on its own copy of the
  // same Call.
  struct Call {
    Reply<Releases> answer;
    std::stop_token stop;
    // Taken from currentDiagnosticOrigin() on the thread that made the request, so a test can
    // check which caller's origin reached the base.
    std::optional<DiagnosticOrigin> origin;
  };

  // failure is checked before answer, so it wins when both are set; with neither set the call
  // blocks until the test answers it.
  std::optional<Releases> answer;
  std::optional<OrvaneError> failure;

  // The call is recorded and waiters are woken before any throw or immediate answer, so failing
  // and instant calls still count in callCount.
  Releases releases(std::stop_token stop) override {
    Call call{{}, stop, currentDiagnosticOrigin()};
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    changed_.notify_all();
    if (failure) throw *failure;
    if (answer) return *answer;
    // Deliberately deaf to `stop`, so that a late answer can be played.
    return call.answer.wait();
  }

  int callCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(calls_.size());
  }

  // Call `index` (from 0), waiting until it has been made.
  Call call(std::size_t index) {
    std::unique_lock lock(mutex_);
    // Waits without a timeout, so a test whose cache never asks the base hangs here rather than
    // failing.
    changed_.wait(lock, [&] { return calls_.size() > index; });
    return calls_[index];
  }

 private:
  // Mutable so that the const callCount can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Calls are kept in the order they were made; index 0 is the first request.
  std::deque<Call> calls_;
};

// One caller of the cache on a thread of its own, cancellable.
struct Caller {
  std::stop_source stop;
  std::future<Releases> result;

  // The thread is detached and captures cache by reference, so the fixture must outlive it, and
  // only result shows when it ended; the token comes from this Caller's own stop source, so
  // request_stop() cancels this caller alone.
  Caller(CachedFirmwareCatalog& cache, std::optional<DiagnosticOrigin> origin = std::nullopt) {
    std::packaged_task<Releases()> task([&cache, token = stop.get_token(), origin] {
      TaskContext::OriginScope scope(origin);
      return cache.releases(token);
    });
    result = task.get_future();
    std::thread(std::move(task)).detach();
  }
};

struct Fixture {
  std::shared_ptr<ControlledCatalog> base = std::make_shared<ControlledCatalog>();
  std::atomic<std::int64_t> nowNs{0};
  // base and nowNs are declared before cache, so both exist when cache is built from them; nowNs
  // starts at 0, so an answer taken at 0s expires at 300s.
  CachedFirmwareCatalog cache{
      base, 300s,
      [this] { return ContinuousClock::time_point(std::chrono::nanoseconds(nowNs.load())); }};

  void setNow(std::chrono::nanoseconds now) { nowNs = now.count(); }
};

}  // namespace

TEST(CachedFirmwareCatalog, CallersWithoutAFreshAnswerShareOneRequest) {
  Fixture f;
  Caller a(f.cache), b(f.cache), c(f.cache);
  // Answering only after all three wait in the cache keeps a late caller from being served from
  // the cache, which would hide whether the request was shared.
  ASSERT_TRUE(orvane::testing::eventually([&] { return f.cache.waiterCount() == 3; }));
  f.base->call(0).answer.succeed(list("OV75_0117"));
  for (auto* caller : {&a, &b, &c}) EXPECT_EQ(caller->result.get(), list("OV75_0117"));
  // One base call for three callers shows that they shared the request.
  EXPECT_EQ(f.base->callCount(), 1);
  EXPECT_EQ(f.cache.waiterCount(), 0u);
}

TEST(CachedFirmwareCatalog, ServesTheAnswerUntilItExpires) {
  Fixture f;
  // With answer set the base replies at once, so releases({}) completes on the test thread.
  f.base->answer = list("first");
  EXPECT_EQ(f.cache.releases({}), list("first"));
  f.base->answer = list("second");
  struct Step {
    std::chrono::nanoseconds now;
    const char* expected;
    int calls;
  };
  // Trace: the answer fetched at 0s is served until 300s; at 300s a second call fetches "second",
  // which lasts until 600s, so 599s reuses it and 600s makes a third call.
  const std::vector<Step> steps = {
      {0s, "first", 1},         {299s, "first", 1},
      {300s - 1ns, "first", 1}, {300s, "second", 2},  // the expiry instant itself counts as expired
      {599s, "second", 2},      {600s, "second", 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.now.count());
    f.setNow(step.now);
    EXPECT_EQ(f.cache.releases({}), list(step.expected));
    EXPECT_EQ(f.base->callCount(), step.calls);
  }
}

TEST(CachedFirmwareCatalog, FailuresAreNotCached) {
  Fixture f;
  f.base->answer = list("old");
  EXPECT_EQ(f.cache.releases({}), list("old"));
  // At 400s the answer fetched at 0s has expired, so every call goes to the base.
  f.setNow(400s);
  f.base->failure = OrvaneError::network("HTTP 500");
  for (int calls : {2, 3}) {
    // The expired entry is not served in place of the failure.
    try {
      f.cache.releases({});
      ADD_FAILURE() << "no error";
    } catch (const OrvaneError& error) {
      EXPECT_EQ(error, OrvaneError::network("HTTP 500"));
    }
    // The count reaches 2 and then 3 because a failure leaves nothing cached, so each retry asks
    // the base again.
    EXPECT_EQ(f.base->callCount(), calls);
  }
  f.base->failure.reset();
  f.base->answer = list("new");
  EXPECT_EQ(f.cache.releases({}), list("new"));
}

TEST(CachedFirmwareCatalog, EveryWaiterGetsTheSameFailure) {
  Fixture f;
  Caller a(f.cache), b(f.cache);
  ASSERT_TRUE(orvane::testing::eventually([&] { return f.cache.waiterCount() == 2; }));
  // The single shared request fails once and both waiters get the same error.
  f.base->call(0).answer.fail(std::make_exception_ptr(OrvaneError::network("HTTP 404")));
  for (auto* caller : {&a, &b}) {
    try {
      caller->result.get();
      ADD_FAILURE() << "no error";
    } catch (const OrvaneError& error) {
      EXPECT_EQ(error, OrvaneError::network("HTTP 404"));
    }
  }
}

TEST(CachedFirmwareCatalog, ACancelledWaiterLeavesTheRequestToTheOthers) {
  Fixture f;
  Caller a(f.cache), b(f.cache);
  ASSERT_TRUE(orvane::testing::eventually([&] { return f.cache.waiterCount() == 2; }));
  // Cancelling a while b still waits makes a throw at once, but the base call's token stays
  // unstopped because b still needs the answer.
  a.stop.request_stop();
  EXPECT_THROW(a.result.get(), CancellationError);
  EXPECT_EQ(f.cache.waiterCount(), 1u);
  auto call = f.base->call(0);
  EXPECT_FALSE(call.stop.stop_requested());
  call.answer.succeed(list("x"));
  EXPECT_EQ(b.result.get(), list("x"));
  EXPECT_EQ(f.base->callCount(), 1);
}

TEST(CachedFirmwareCatalog, TheLastWaiterCancelledAbandonsTheRequest) {
  Fixture f;
  Caller a(f.cache);
  ASSERT_TRUE(orvane::testing::eventually([&] { return f.cache.waiterCount() == 1; }));
  auto call = f.base->call(0);
  a.stop.request_stop();
  EXPECT_THROW(a.result.get(), CancellationError);
  // When the last waiter leaves, the cache requests stop on the base call's token.
  EXPECT_TRUE(call.stop.stop_requested());
  EXPECT_EQ(f.cache.waiterCount(), 0u);

  // The abandoned request answers late: nobody gets it and it fills no cache.
  call.answer.succeed(list("late"));
  // runningRequests dropping to 0 shows the late answer was handled and thrown away, so the call
  // below cannot be served "late".
  ASSERT_TRUE(orvane::testing::eventually([&] { return f.cache.runningRequests() == 0; }));
  f.base->answer = list("fresh");
  EXPECT_EQ(f.cache.releases({}), list("fresh"));
  // Two base calls in all: the abandoned one and this fresh one.
  EXPECT_EQ(f.base->callCount(), 2);
}

TEST(CachedFirmwareCatalog, ACancelledCallerIsRefusedEvenWithAFreshAnswer) {
  Fixture f;
  f.base->answer = list("x");
  EXPECT_EQ(f.cache.releases({}), list("x"));
  std::stop_source stop;
  // A token stopped in advance is refused even though a fresh cached answer exists, and the base
  // is not asked again.
  stop.request_stop();
  EXPECT_THROW(f.cache.releases(stop.get_token()), CancellationError);
  EXPECT_EQ(f.base->callCount(), 1);
}

TEST(CachedFirmwareCatalog, TheRequestCarriesTheFirstCallersOrigin) {
  Fixture f;
  Caller a(f.cache, DiagnosticOrigin::firmware);
  // call(0) waits until the base is asked, which happens on the caller's thread inside its
  // OriginScope.
  auto call = f.base->call(0);
  EXPECT_EQ(call.origin, DiagnosticOrigin::firmware);
  call.answer.succeed(list("x"));
  EXPECT_EQ(a.result.get(), list("x"));
}
