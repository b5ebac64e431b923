#include <gtest/gtest.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCoreTests/Support/RecordingDiagnostics.hpp"
#include "OrvanePosix/FileDescriptor.hpp"

using namespace orvane;
using namespace std::chrono_literals;

TEST(HidrawEventLoop, RunsPostedBlocksInOrderOnItsOwnThread) {
  HidrawEventLoop loop("test.HID", Diagnostics::disabled());
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 50; ++i) {
    loop.post([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  }
  loop.run([] {});
  std::lock_guard lock(mutex);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  for (auto id : threads) {
    EXPECT_EQ(id, threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(HidrawEventLoop, ABlockPostedFromABlockRunsAfterItAndAfterEarlierPosts) {
  HidrawEventLoop loop("test.HID", Diagnostics::disabled());
  std::vector<std::string> order;  // touched on the HID thread only
  loop.post([&] {
    loop.post([&] { order.push_back("inner"); });
    order.push_back("outer end");
  });
  loop.post([&] { order.push_back("second"); });
  loop.run([] {});
  EXPECT_EQ(loop.run([&] { return order; }),
            (std::vector<std::string>{"outer end", "second", "inner"}));
}

TEST(HidrawEventLoop, RunReturnsTheResultOrRethrowsTheBodysError) {
  HidrawEventLoop loop("test.HID", Diagnostics::disabled());
  EXPECT_EQ(loop.run([] { return 42; }), 42);
  EXPECT_TRUE(loop.run([&] { return loop.isLoopThread(); }));
  EXPECT_FALSE(loop.isLoopThread());
  try {
    loop.run([]() -> int { throw OrvaneError::interfaceNotFound(0xFF1C); });
    FAIL() << "expected the body's error";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::interfaceNotFound(0xFF1C));
  }
  // The loop still works after a throwing body.
  EXPECT_EQ(loop.run([] { return std::string("ok"); }), "ok");
}

TEST(HidrawEventLoop, RunOnTheLoopThreadRunsInlineInsteadOfWaitingForItself) {
  HidrawEventLoop loop("test.HID", Diagnostics::disabled());
  EXPECT_EQ(loop.run([&] { return loop.run([] { return 7; }) + 1; }), 8);
}

TEST(HidrawEventLoop, BlocksSeeThePostersOriginAndTraceContextAndNothingLeaks) {
  struct Case {
    const char* name;
    bool enabled;
    bool withContext;
  };
  for (const auto& test : {Case{"off, bare", false, false}, Case{"off, bound", false, true},
                           Case{"on, bare", true, false}, Case{"on, bound", true, true}}) {
    SCOPED_TRACE(test.name);
    orvane::testing::RecordingDiagnostics recorder;
    recorder.setEnabled(test.enabled);
    HidrawEventLoop loop("test.HID", recorder.port());
    const auto poster = TraceContext::make(std::nullopt, DiagnosticOrigin::automation);
    std::optional<DiagnosticOrigin> seenOrigin;
    std::optional<TraceContext> seenTrace;
    {
      std::optional<TaskContext::OriginScope> origin;
      std::optional<TaskContext::TraceScope> trace;
      if (test.withContext) {
        origin.emplace(DiagnosticOrigin::automation);
        trace.emplace(poster);
      }
      loop.run([&] {
        seenOrigin = currentDiagnosticOrigin();
        seenTrace = TraceContext::current();
      });
    }
    // The next block sees none of it.
    const auto after = loop.run([] { return currentDiagnosticOrigin(); });
    EXPECT_FALSE(after);

    if (!test.withContext) {
      EXPECT_FALSE(seenOrigin);
    } else {
      EXPECT_EQ(seenOrigin, DiagnosticOrigin::automation);
    }
    if (!test.enabled) {
      EXPECT_TRUE(recorder.events().empty());
      EXPECT_EQ(seenTrace, test.withContext ? std::optional(poster) : std::nullopt);
      continue;
    }
    // On: the body runs under the hidExecution span, a child of the poster's.
    std::vector<DiagnosticEvent> began;
    for (const auto& event : recorder.events(DiagnosticPhase::began)) began.push_back(event);
    ASSERT_GE(began.size(), 2u);
    EXPECT_EQ(began[0].operation, DiagnosticOperation::hidSchedule);
    EXPECT_EQ(began[1].operation, DiagnosticOperation::hidExecution);
    ASSERT_TRUE(seenTrace);
    EXPECT_EQ(seenTrace->spanID, began[1].context.spanID);
    EXPECT_EQ(seenTrace->origin,
              test.withContext ? DiagnosticOrigin::automation : DiagnosticOrigin::background);
    if (test.withContext) {
      EXPECT_EQ(seenTrace->traceID, poster.traceID);
    }
  }
}

TEST(HidrawEventLoop, AThrowingBodyStillEndsItsExecutionSpanWithSuccess) {
  orvane::testing::RecordingDiagnostics recorder;
  HidrawEventLoop loop("test.HID", recorder.port());
  EXPECT_THROW(loop.run([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  loop.run([] {});
  int executions = 0;
  for (const auto& event : recorder.events(DiagnosticPhase::finished)) {
    if (event.operation == DiagnosticOperation::hidExecution && executions++ == 0) {
      EXPECT_EQ(event.outcome, DiagnosticOutcome::success);
    }
  }
  EXPECT_GE(executions, 1);
}

TEST(HidrawEventLoop, WatchedDescriptorsWakeTheirHandlerUntilUnwatched) {
  HidrawEventLoop loop("test.HID", Diagnostics::disabled());
  FileDescriptor event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  ASSERT_TRUE(event);
  std::promise<std::uint64_t> fired;
  auto id = loop.run([&] {
    return loop.watch(event.get(), EPOLLIN, [&](std::uint32_t) {
      std::uint64_t value = 0;
      [[maybe_unused]] auto count = ::read(event.get(), &value, sizeof value);
      fired.set_value(value);
    });
  });
  const std::uint64_t three = 3;
  ASSERT_EQ(::write(event.get(), &three, sizeof three), static_cast<ssize_t>(sizeof three));
  auto future = fired.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(future.get(), 3u);

  loop.run([&] { loop.unwatch(id); });
  ASSERT_EQ(::write(event.get(), &three, sizeof three), static_cast<ssize_t>(sizeof three));
  loop.run([] {});  // a set that still held it would call the fulfilled promise again
  loop.run([&] { loop.unwatch(id); });  // unknown now: ignored
}

TEST(HidrawEventLoop, TimersFireOnceOnTheLoopThreadAndCancelledOnesNever) {
  HidrawEventLoop loop("test.HID", Diagnostics::disabled());
  std::promise<bool> fired;
  std::atomic<int> cancelledRuns{0};
  loop.run([&] {
    auto cancelled = loop.addTimer(1ms, [&] { cancelledRuns++; });
    loop.cancelTimer(cancelled);
    loop.addTimer(2ms, [&] { fired.set_value(loop.isLoopThread()); });
  });
  auto future = fired.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(future.get());
  loop.run([] {});
  EXPECT_EQ(cancelledRuns.load(), 0);
}
