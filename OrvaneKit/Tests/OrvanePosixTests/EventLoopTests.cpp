#include "OrvanePosix/EventLoop.hpp"

#include <gtest/gtest.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(EventLoop, RunsPostedBlocksInOrderOnItsOwnThread) {
  EventLoop loop("test.loop");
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
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  for (auto id : threads) {
    EXPECT_EQ(id, threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(EventLoop, ABlockPostedFromABlockRunsAfterItAndAfterEarlierPosts) {
  EventLoop loop("test.loop");
  std::vector<std::string> order;  // touched on the loop thread only
  // Both are posted from a block on the loop, so that the outer one cannot run
  // before the second is queued.
  loop.run([&] {
    loop.post([&] {
      loop.post([&] { order.push_back("inner"); });
      order.push_back("outer end");
    });
    loop.post([&] { order.push_back("second"); });
  });
  loop.run([] {});
  EXPECT_EQ(loop.run([&] { return order; }),
            (std::vector<std::string>{"outer end", "second", "inner"}));
}

TEST(EventLoop, RunReturnsTheResultOrRethrowsAndTheLoopOutlivesFailures) {
  EventLoop loop("test.loop");
  EXPECT_EQ(loop.run([] { return 42; }), 42);
  EXPECT_TRUE(loop.run([&] { return loop.isLoopThread(); }));
  EXPECT_FALSE(loop.isLoopThread());
  EXPECT_THROW(loop.run([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  loop.post([] { throw std::runtime_error("posted"); });
  EXPECT_EQ(loop.run([] { return std::string("ok"); }), "ok");
  // Called on the loop thread, run does not wait for itself.
  EXPECT_EQ(loop.run([&] { return loop.run([] { return 7; }) + 1; }), 8);
}

TEST(EventLoop, TheWrapperMakesEachBlockOnThePostingThread) {
  std::vector<std::thread::id> wrappedOn;  // the posting thread's only
  std::string carried = "first";           // what travels with the poster's task
  std::string seen;                        // the loop thread's only
  EventLoop loop("test.loop", [&](EventLoop::Work work) {
    wrappedOn.push_back(std::this_thread::get_id());
    return EventLoop::Work([&seen, value = carried, work = std::move(work)] {
      seen = value;
      work();
    });
  });
  EXPECT_EQ(loop.run([&] { return seen; }), "first");
  carried = "second";
  loop.post([] {});
  EXPECT_EQ(loop.run([&] { return seen; }), "second");
  EXPECT_EQ(wrappedOn, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

TEST(EventLoop, ALoopDestroyedByItsOwnBlockFinishesItDropsTheRestAndRefusesMore) {
  auto* loop = new EventLoop("test.loop");
  const EventLoop::Poster poster = loop->poster();
  auto queued = std::make_shared<std::promise<void>>();
  auto queuedRan = queued->get_future();
  std::promise<void> finished;
  loop->post([loop, queued, &finished] {
    loop->post([queued] { queued->set_value(); });
    delete loop;
    finished.set_value();
  });
  queued.reset();
  finished.get_future().get();
  // Dropped when the loop ended: its promise is broken, as run() reports with Stopped.
  EXPECT_THROW(queuedRan.get(), std::future_error);
  auto captured = std::make_shared<int>(0);
  EXPECT_FALSE(poster.post([captured] {}));
  EXPECT_EQ(captured.use_count(), 1);  // released at once, by the refusing call
}

TEST(EventLoop, WatchedDescriptorsWakeTheirHandlerUntilUnwatched) {
  EventLoop loop("test.loop");
  const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(event, 0);
  std::atomic<int> calls{0};
  std::promise<std::uint64_t> fired;
  auto id = loop.run([&] {
    return loop.watch(event, EPOLLIN, [&](std::uint32_t) {
      std::uint64_t value = 0;
      [[maybe_unused]] auto count = ::read(event, &value, sizeof value);
      if (calls++ == 0) fired.set_value(value);
    });
  });
  const std::uint64_t three = 3;
  ASSERT_EQ(::write(event, &three, sizeof three), static_cast<ssize_t>(sizeof three));
  auto future = fired.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(future.get(), 3u);

  // Watching for nothing, then not at all: the handler is not called again.
  loop.run([&] { loop.modify(id, 0); });
  ASSERT_EQ(::write(event, &three, sizeof three), static_cast<ssize_t>(sizeof three));
  loop.run([] {});
  loop.run([&] { loop.unwatch(id); });
  loop.run([] {});
  loop.run([&] { loop.unwatch(id); });  // unknown now: ignored
  EXPECT_EQ(calls.load(), 1);
  ::close(event);
}

TEST(EventLoop, TimersFireOnceInTheOrderTheyAreDueAndCancelledOnesNever) {
  // A timer is due its delay after it was added, so the later one added with
  // the shorter delay must fire first. That holds for certain only when both
  // were added within the difference of their delays: a try in which adding
  // took longer shows nothing and is made again with twice the difference,
  // so that the test never depends on how fast this machine is.
  for (std::chrono::nanoseconds gap = 2ms;; gap *= 2) {
    EventLoop loop("test.loop");
    std::vector<std::string> fired;  // loop thread only
    std::promise<void> done;
    const auto adding = loop.run([&] {
      const auto start = std::chrono::steady_clock::now();
      loop.addTimer(1ms + gap, [&] {
        fired.push_back("later");
        // A timer may add timers of its own.
        loop.addTimer(0ns, [&] {
          fired.push_back("added");
          done.set_value();
        });
      });
      loop.addTimer(1ms, [&] { fired.push_back("sooner"); });
      const auto elapsed = std::chrono::steady_clock::now() - start;
      const auto cancelled = loop.addTimer(1ms + gap / 2, [&] { fired.push_back("cancelled"); });
      loop.cancelTimer(cancelled);
      loop.cancelTimer(cancelled);  // ignored
      loop.addTimer(std::chrono::nanoseconds::max(), [&] { fired.push_back("never"); });
      return elapsed;
    });
    ASSERT_EQ(done.get_future().wait_for(5s + 2 * gap), std::future_status::ready);
    const auto order = loop.run([&] { return fired; });
    if (adding >= gap) {
      ASSERT_LT(gap, 10s) << "adding two timers never took less than their delays' difference";
      continue;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"sooner", "later", "added"}));
    break;
  }
}

}  // namespace
}  // namespace orvane
