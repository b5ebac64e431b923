#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Protocol/ChannelGate.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

namespace orvane::channel_gate_tests {

using orvane::testing::eventually;

namespace {

using Gate = ChannelGate<int>;

// What the threads of a test did, in the order they did it.
class Journal {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

// A resolved callback that writes "resolved NAME ok" or "resolved NAME cancelled".
Gate::Resolved recording(Journal& journal, std::string name) {
  return [&journal, name](std::exception_ptr error) {
    if (!error) return journal.add("resolved " + name + " ok");
    try {
      std::rethrow_exception(error);
    } catch (const CancellationError&) {
      journal.add("resolved " + name + " cancelled");
    }
  };
}

// Queues `name` on `key` from a new thread. Once granted it notes
// "acquired NAME" and releases the key at once; a cancelled wait notes
// "cancelled NAME". Returns when the thread is in the queue.
std::jthread queueWaiter(Gate& gate, int key, Journal& journal, std::string name,
                         std::stop_token stop = {}) {
  const std::size_t before = gate.waiterCount(key);
  std::jthread thread([&gate, key, &journal, name, stop] {
    try {
      gate.acquire(key, stop, recording(journal, name));
      journal.add("acquired " + name);
      gate.release(key);
    } catch (const CancellationError&) {
      journal.add("cancelled " + name);
    }
  });
  EXPECT_TRUE(eventually([&] { return gate.waiterCount(key) == before + 1; }));
  return thread;
}

using Entries = std::vector<std::string>;

}  // namespace

TEST(ChannelGate, AFreeKeyIsGrantedAtOnceAndFreedByItsRelease) {
  Gate gate;
  Journal journal;
  gate.acquire(1, {}, recording(journal, "A"));
  EXPECT_TRUE(gate.isHeld(1));
  EXPECT_EQ(journal.entries(), Entries{"resolved A ok"});

  gate.release(1);
  EXPECT_FALSE(gate.isHeld(1));
  gate.acquire(1, {});
  EXPECT_TRUE(gate.isHeld(1));
}

TEST(ChannelGate, DifferentKeysNeverWaitForEachOther) {
  Gate gate;
  gate.acquire(1, {});
  gate.acquire(2, {});  // would block the test if keys shared a queue
  EXPECT_TRUE(gate.isHeld(1));
  EXPECT_TRUE(gate.isHeld(2));
  gate.release(1);
  EXPECT_FALSE(gate.isHeld(1));
  EXPECT_TRUE(gate.isHeld(2));
}

TEST(ChannelGate, WaitersAreServedFirstComeFirstServed) {
  Gate gate;
  Journal journal;
  gate.acquire(7, {});
  {
    auto a = queueWaiter(gate, 7, journal, "A");
    auto b = queueWaiter(gate, 7, journal, "B");
    auto c = queueWaiter(gate, 7, journal, "C");
    EXPECT_TRUE(journal.entries().empty());
    gate.release(7);
  }
  // Each callback hears of the grant before its caller resumes.
  EXPECT_EQ(journal.entries(), (Entries{"resolved A ok", "acquired A", "resolved B ok",
                                        "acquired B", "resolved C ok", "acquired C"}));
  EXPECT_FALSE(gate.isHeld(7));
}

TEST(ChannelGate, ACancelledWaiterLeavesTheQueueWithoutDisturbingTheOthers) {
  Gate gate;
  Journal journal;
  gate.acquire(7, {});
  std::stop_source stopB;
  {
    auto b = queueWaiter(gate, 7, journal, "B", stopB.get_token());
    auto c = queueWaiter(gate, 7, journal, "C");
    stopB.request_stop();
    b.join();
    EXPECT_EQ(journal.entries(), (Entries{"resolved B cancelled", "cancelled B"}));
    EXPECT_EQ(gate.waiterCount(7), 1u);
    EXPECT_TRUE(gate.isHeld(7));
    gate.release(7);
  }
  EXPECT_EQ(journal.entries(),
            (Entries{"resolved B cancelled", "cancelled B", "resolved C ok", "acquired C"}));
  EXPECT_FALSE(gate.isHeld(7));
}

TEST(ChannelGate, ACallerStoppedBeforeItAsksFailsAtOnceWithoutItsCallback) {
  Gate gate;
  Journal journal;
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(gate.acquire(1, stop.get_token(), recording(journal, "A")), CancellationError);
  EXPECT_TRUE(journal.entries().empty());
  EXPECT_FALSE(gate.isHeld(1));

  // Also when the key is held: nothing is queued.
  gate.acquire(1, {});
  EXPECT_THROW(gate.acquire(1, stop.get_token(), recording(journal, "B")), CancellationError);
  EXPECT_EQ(gate.waiterCount(1), 0u);
  EXPECT_TRUE(journal.entries().empty());
}

TEST(ChannelGate, AStopThatComesAfterTheGrantLeavesTheKeyWithTheCaller) {
  Gate gate;
  gate.acquire(1, {});
  std::stop_source stop;
  std::atomic<bool> acquired = false;
  std::jthread waiter([&] {
    // The stop is requested by the releasing thread between the hand-over
    // and the waiter's wake-up.
    gate.acquire(1, stop.get_token(), [&](std::exception_ptr error) {
      if (!error) stop.request_stop();
    });
    acquired = true;
  });
  ASSERT_TRUE(eventually([&] { return gate.waiterCount(1) == 1; }));
  gate.release(1);
  waiter.join();
  EXPECT_TRUE(acquired);
  EXPECT_TRUE(gate.isHeld(1));
}

TEST(ChannelGate, DestroyingTheGateFailsItsQueuedWaitersWithCancellation) {
  auto gate = std::make_unique<Gate>();
  Journal journal;
  gate->acquire(3, {});
  auto a = queueWaiter(*gate, 3, journal, "A");
  auto b = queueWaiter(*gate, 3, journal, "B");
  gate.reset();
  a.join();
  b.join();
  // The woken threads race each other; what is ordered is the callbacks (in
  // queue order) and each callback before its own caller.
  auto entries = journal.entries();
  auto at = [&](const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) - entries.begin();
  };
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_LT(at("resolved A cancelled"), at("resolved B cancelled"));
  EXPECT_LT(at("resolved A cancelled"), at("cancelled A"));
  EXPECT_LT(at("resolved B cancelled"), at("cancelled B"));
  EXPECT_LT(at("cancelled B"), 4);
}

TEST(ChannelGate, AKeyIsNeverHeldTwiceUnderContention) {
  Gate gate;
  std::atomic<int> inside = 0;
  std::atomic<int> overlaps = 0;
  std::atomic<int> grants = 0;
  std::atomic<int> cancellations = 0;
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < kRounds; ++round) {
          // Every third round of some threads is cancelled at once, racing
          // with the hand-over.
          std::stop_source stop;
          std::optional<std::jthread> canceller;
          if (t % 2 == 0 && round % 3 == 0) canceller.emplace([&stop] { stop.request_stop(); });
          try {
            gate.acquire(0, stop.get_token());
          } catch (const CancellationError&) {
            ++cancellations;
            continue;
          }
          if (inside.fetch_add(1) != 0) ++overlaps;
          ++grants;
          inside.fetch_sub(1);
          gate.release(0);
        }
      });
    }
  }
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(grants.load() + cancellations.load(), kThreads * kRounds);
  EXPECT_FALSE(gate.isHeld(0));
  EXPECT_EQ(gate.waiterCount(0), 0u);
}

}  // namespace orvane::channel_gate_tests
