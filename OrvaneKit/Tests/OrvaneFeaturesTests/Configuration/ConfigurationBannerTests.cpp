// The banner's time on screen: success or error, it stays until the user
// dismisses it or a newer message replaces it, however long that takes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "Configuration/ConfigurationTestSupport.hpp"

namespace orvane::testing::config {
namespace {

using namespace std::chrono_literals;

class ConfigurationBannerTest : public ConfigurationTest {
 protected:
  ConfigurationBannerTest() { dependencies.clock = clock; }

  // The feature's clock is one the test moves: a banner that went away by
  // itself after a while would go when it does.
  TestStore<CF>::Options timedOptions() const {
    TestStore<CF>::Options given = options();
    given.clock = clock;
    return given;
  }
  static CF::ExportFinished exported(const char* file) {
    return CF::ExportFinished{std::filesystem::path("/tmp") / file};
  }
  static CF::Banner exportedBanner(const char* file) {
    return CF::Banner{std::string("已导出到 ") + file, false};
  }

  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
};

TEST_F(ConfigurationBannerTest, ABannerStaysWhileTimePassesUntilReplacedOrDismissed) {
  const CF::Banner failed{"导出失败：" + deviceError().userFacingMessage(), true};
  TestStore<CF> store(loadedState(), feature(), timedOptions());
  store.send(exported("A.orvaneprofile"),
             [](State& s) { s.banner = exportedBanner("A.orvaneprofile"); });
  clock->advance(1h);
  // Nothing runs that could take it away: finish() would find a pending action.
  store.finish();
  EXPECT_EQ(store.state().banner, exportedBanner("A.orvaneprofile"));

  TestStore<CF> replaced(store.state(), feature(), timedOptions());
  replaced.send(CF::ExportFinished{deviceError()}, [&](State& s) { s.banner = failed; });
  clock->advance(1h);
  replaced.send(exported("B.orvaneprofile"),
                [](State& s) { s.banner = exportedBanner("B.orvaneprofile"); });
  clock->advance(1h);
  replaced.send(CF::DismissBanner{}, [](State& s) { s.banner.reset(); });
  replaced.finish();
}

}  // namespace
}  // namespace orvane::testing::config
