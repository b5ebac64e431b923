/*
 * Tests LocalControl, which runs a responder for each request and hands its responses back.
 * perform keeps the first response; stream delivers them until the handler returns false or the
 * responder returns. The tests also show that background tasks are stopped and joined before the
 * held resources are released. Further tests cover LocalControlCache, which builds one stack per
 * SharedLocations and keeps nothing after a failed build, the input-monitoring failure texts, the
 * denied simulation, and how version records are chosen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <thread>

#include "Direct/DirectStack.hpp"
#include "Direct/LocalControl.hpp"
#include "Direct/ToolVersion.hpp"
#include "Output/CLIError.hpp"
#include "ToolTestSupport.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;

ControlResponse messageResponse(std::int64_t id, const std::string& message) {
  ControlResult result;
  result.message = message;
  return ControlResponse::success(id, result);
}

// A LocalControl holding no resources (nullptr) and, when given, the background tasks.
std::shared_ptr<LocalControl> controlWith(LocalControl::Responder responder,
                                          std::vector<LocalControl::Task> tasks = {}) {
  return std::make_shared<LocalControl>(std::move(responder), nullptr, std::move(tasks));
}

// The second response is dropped. A responder that sends nothing yields an internalError failure
// carrying the request's id.
TEST(LocalControlTest, PerformTakesTheFirstResponse) {
  auto twice = controlWith(
      [](const ControlRequest& request, const LocalControl::Send& send, std::stop_token) {
        send(messageResponse(request.id, "first"));
        send(messageResponse(request.id, "second"));
      });
  EXPECT_EQ(twice->perform(ControlRequest(1, ControlMethod::ping)), messageResponse(1, "first"));

  auto silent =
      controlWith([](const ControlRequest&, const LocalControl::Send&, std::stop_token) {});
  EXPECT_EQ(silent->perform(ControlRequest(7, ControlMethod::status)),
            ControlResponse::failure(7, ControlFailure("internalError", "没有得到结果")));
}

TEST(LocalControlTest, StreamEndsWithTheResponderOrTheHandler) {
  // A responder that streams until it is stopped, like watch.
  std::atomic<bool> stopped{false};
  auto endless = controlWith([&stopped](const ControlRequest& request,
                                        const LocalControl::Send& send, std::stop_token stop) {
    // Sends until stop is requested, yielding between sends so that the consumer can run.
    for (int i = 0; !stop.stop_requested(); ++i) {
      send(messageResponse(request.id, std::to_string(i)));
      std::this_thread::yield();
    }
    stopped = true;
  });
  std::vector<std::string> seen;
  // The handler returns false once it holds three messages. Stream then stops the producer, and
  // seen holds exactly 0, 1 and 2 even if more were sent.
  endless->stream(ControlRequest(1, ControlMethod::watch), [&seen](const ControlResponse& r) {
    seen.push_back(*r.result->message);
    return seen.size() < 3;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2"}));
  // The producer was stopped and joined before stream returned.
  EXPECT_TRUE(stopped);

  // Here the responder returns on its own after two sends, which ends the stream while the handler
  // still returns true.
  auto finite = controlWith(
      [](const ControlRequest& request, const LocalControl::Send& send, std::stop_token) {
        send(messageResponse(request.id, "a"));
        send(messageResponse(request.id, "b"));
      });
  seen.clear();
  finite->stream(ControlRequest(1, ControlMethod::watch), [&seen](const ControlResponse& r) {
    seen.push_back(*r.result->message);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(LocalControlTest, TasksAreStoppedAndJoinedFirst) {
  auto events = std::make_shared<std::vector<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  // Both tasks count down once they start, so leaving the scope stops tasks that are already
  // running.
  std::latch started(2);
  {
    std::vector<LocalControl::Task> tasks;
    for (int i = 0; i < 2; ++i) {
      tasks.emplace_back([&started, events, mutex](std::stop_token stop) {
        started.count_down();
        std::mutex wait;
        std::condition_variable_any condition;
        std::unique_lock lock(wait);
        // A predicate that is never true, so the only way out of the wait is the stop request from
        // LocalControl.
        condition.wait(lock, stop, [] { return false; });
        std::lock_guard guard(*mutex);
        events->push_back("task ended");
      });
    }
    // Records its release from the destructor, under the shared mutex, into the shared event list.
    struct Resource {
      Resource(std::shared_ptr<std::vector<std::string>> events, std::shared_ptr<std::mutex> mutex)
          : events(std::move(events)), mutex(std::move(mutex)) {}
      std::shared_ptr<std::vector<std::string>> events;
      std::shared_ptr<std::mutex> mutex;
      ~Resource() {
        std::lock_guard guard(*mutex);
        events->push_back("resources released");
      }
    };
    LocalControl control([](const ControlRequest&, const LocalControl::Send&, std::stop_token) {},
                         std::make_shared<Resource>(events, mutex), std::move(tasks));
    started.wait();
  }
  // Both tasks ended before the resource was released.
  EXPECT_EQ(*events, (std::vector<std::string>{"task ended", "task ended", "resources released"}));
}

TEST(LocalControlCacheTest, OneStackPerLocationsAndRetryAfterFailure) {
  const SharedLocations first(
      EnvironmentVariables{{"ORVANE_SIMULATION", "x"}, {"ORVANE_DATA_DIR", "/tmp/one"}});
  const SharedLocations second(
      EnvironmentVariables{{"ORVANE_SIMULATION", "x"}, {"ORVANE_DATA_DIR", "/tmp/two"}});
  std::atomic<int> builds{0};
  std::atomic<bool> refuse{true};
  // Counts builds. exchange makes only the first build throw.
  LocalControlCache cache([&](const SharedLocations&) {
    ++builds;
    if (refuse.exchange(false)) throw CLIError::rejected(ControlFailure("accessDenied", "x"));
    return controlWith([](const ControlRequest&, const LocalControl::Send&, std::stop_token) {});
  });
  // A refused build caches nothing: the next call builds again.
  EXPECT_THROW(cache.shared(first), CLIError);
  EXPECT_EQ(builds, 1);

  // Concurrent first calls build one stack.
  constexpr int kCallers = 8;
  std::vector<std::shared_ptr<LocalControl>> results(kCallers);
  {
    std::latch ready(kCallers);
    std::vector<std::jthread> callers;
    for (int i = 0; i < kCallers; ++i) {
      callers.emplace_back([&, i] {
        ready.arrive_and_wait();
        results[i] = cache.shared(first);
      });
    }
  }
  // One refused build plus one successful build: all callers share the same stack. A second
  // locations value builds a third stack, and first is served from the cache.
  EXPECT_EQ(builds, 2);
  for (const auto& result : results) EXPECT_EQ(result, results[0]);
  EXPECT_NE(cache.shared(second), results[0]);
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(cache.shared(first), results[0]);
  EXPECT_EQ(builds, 3);
}

TEST(DirectStackTest, InputMonitoringFailureTexts) {
  const std::string rest =
      "：ORVANE Ruzezuv 没在运行时，orvane 直接连接键盘，需要 udev 规则 70-orvane-ruzezuv.rules "
      "允许当前用户读写键盘（装到 /etc/udev/rules.d/ 后重新插拔键盘）；也可以先打开 ORVANE "
      "Ruzezuv，命令会经由它执行";
  // The two statuses differ only in the opening phrase; the rest of the message is shared.
  EXPECT_EQ(inputMonitoringFailure(InputMonitoringStatus::denied),
            ControlFailure("accessDenied", "没有「输入监控」权限" + rest));
  EXPECT_EQ(inputMonitoringFailure(InputMonitoringStatus::undetermined),
            ControlFailure("accessDenied", "还没有授予「输入监控」权限" + rest));
}

TEST(DirectStackTest, DeniedSimulationIsRefusedBeforeAnythingIsWritten) {
  TemporaryDirectory directory;
  const SharedLocations locations(EnvironmentVariables{
      {"ORVANE_SIMULATION", "denied"}, {"ORVANE_DATA_DIR", directory.path().string()}});
  try {
    buildDirectStack(locations);
    FAIL() << "built";
  } catch (const CLIError& error) {
    EXPECT_EQ(error, CLIError::rejected(inputMonitoringFailure(InputMonitoringStatus::denied)));
  }
  // Only the simulated keyboard's shared state: no lock, activity or signal file.
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("simulated-keyboard.bin", 0), 0u)
        << entry.path();
  }
}

TEST(ToolVersionTest, VersionRecords) {
  struct Case {
    std::string name;
    ReleaseInfo tool;
    std::optional<ReleaseInfo> application;
    ControlVersion expected;
  };
  // The tool's own version wins when non-empty. A missing build becomes "?". An empty short
  // version takes both fields from the application. When neither side is usable both fields become
  // "dev". The protocol version is 1 in every case.
  const Case cases[] = {
      {"tool's own", {"1.2.0", "42"}, ReleaseInfo{"9.9", "9"}, {"1.2.0", "42", 1}},
      {"missing build", {"1.2.0", std::nullopt}, std::nullopt, {"1.2.0", "?", 1}},
      {"empty short version falls back", {"", "42"}, ReleaseInfo{"2.0", "7"}, {"2.0", "7", 1}},
      {"nothing usable", {std::nullopt, "42"}, ReleaseInfo{"", ""}, {"dev", "dev", 1}},
      {"nothing at all", {}, std::nullopt, {"dev", "dev", 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(appControlVersion(c.tool, c.application), c.expected) << c.name;
  }
  EXPECT_FALSE(bundleVersion(ReleaseInfo{}).has_value());
  // This build reports the project's version.
  EXPECT_NE(toolControlVersion().app, "dev");
}

}  // namespace
}  // namespace orvane
