#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QSignalSpy>

#include "Shell/Qt/FirmwareWriteWatch.hpp"

namespace orvane {
namespace {

TEST(FirmwareWriteWatch, SaysOnceWhenAWriteStartsAndOnceWhenItEnds) {
  bool writing = false;
  FirmwareWriteWatch watch([&] { return writing; });
  QSignalSpy changes(&watch, &FirmwareWriteWatch::writingChanged);
  watch.check();
  writing = true;
  watch.check();
  watch.check();
  writing = false;
  watch.check();
  ASSERT_EQ(changes.count(), 2);
  EXPECT_TRUE(changes.at(0).front().toBool());
  EXPECT_FALSE(changes.at(1).front().toBool());
  EXPECT_FALSE(watch.isWriting());
}

// Told by the thread that writes, it reads on the main thread; untold, it
// never reads (an idle program is not woken for it).
TEST(FirmwareWriteWatch, ReadsOnTheMainThreadWhenToldFromAnother) {
  std::atomic<bool> writing{false};
  std::atomic<int> reads{0};
  std::thread::id readOn;
  FirmwareWriteWatch watch([&] {
    ++reads;
    readOn = std::this_thread::get_id();
    return writing.load();
  });
  QSignalSpy changes(&watch, &FirmwareWriteWatch::writingChanged);
  writing = true;
  std::thread([&] { watch.changed(); }).join();
  EXPECT_EQ(reads, 0);
  ASSERT_TRUE(changes.wait(10000));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(readOn, std::this_thread::get_id());
  EXPECT_TRUE(watch.isWriting());
}

}  // namespace
}  // namespace orvane
