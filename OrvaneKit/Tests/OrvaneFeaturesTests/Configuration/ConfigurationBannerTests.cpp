// The banner's time on screen: a success goes by itself after a few seconds
// on the feature's clock, an error stays until it is dismissed.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Configuration/ConfigurationTestSupport.hpp"

namespace orvane::testing::config {
namespace {

using namespace std::chrono_literals;

class ConfigurationBannerTest : public ConfigurationTest {
 protected:
  static CF::ExportFinished exported(const char* file) {
    return CF::ExportFinished{std::filesystem::path("/tmp") / file};
  }
  static CF::ExportFinished exportFailed() { return CF::ExportFinished{deviceError()}; }
  static CF::Banner exportedBanner(const char* file) {
    return CF::Banner{std::string("已导出到 ") + file, false};
  }
};

TEST_F(ConfigurationBannerTest, ASuccessGoesAfterItsTimeAndANewerOneStartsItAfresh) {
  TestStore<CF> store(loadedState(), feature(), options());
  store.send(exported("A.orvaneprofile"),
             [](State& s) { s.banner = exportedBanner("A.orvaneprofile"); });
  clock->advance(CF::successBannerDuration - 1s);
  EXPECT_EQ(store.state().banner, exportedBanner("A.orvaneprofile"));
  // A newer success a second before the first would go: the wait starts again.
  store.send(exported("B.orvaneprofile"),
             [](State& s) { s.banner = exportedBanner("B.orvaneprofile"); });
  clock->advance(CF::successBannerDuration - 1s);
  EXPECT_EQ(store.state().banner, exportedBanner("B.orvaneprofile"));
  clock->advance(1s);
  store.receive<CF::DismissBanner>([](State& s) { s.banner.reset(); });
  store.finish();
}

TEST_F(ConfigurationBannerTest, AnErrorStaysAndEndsTheWaitOfTheSuccessItReplaces) {
  const CF::Banner failed{"导出失败：" + deviceError().userFacingMessage(), true};
  TestStore<CF> store(loadedState(), feature(), options());
  store.send(exported("A.orvaneprofile"),
             [](State& s) { s.banner = exportedBanner("A.orvaneprofile"); });
  store.send(exportFailed(), [&](State& s) { s.banner = failed; });
  clock->advance(10 * CF::successBannerDuration);
  // Nothing waits any more: finish() finds no effect running.
  store.finish();
  EXPECT_EQ(store.state().banner, failed);
}

TEST_F(ConfigurationBannerTest, DismissingASuccessEndsItsWait) {
  TestStore<CF> store(loadedState(), feature(), options());
  store.send(exported("A.orvaneprofile"),
             [](State& s) { s.banner = exportedBanner("A.orvaneprofile"); });
  store.send(CF::DismissBanner{}, [](State& s) { s.banner.reset(); });
  store.finish();
}

}  // namespace
}  // namespace orvane::testing::config
