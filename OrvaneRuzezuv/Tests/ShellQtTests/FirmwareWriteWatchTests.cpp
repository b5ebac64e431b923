#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvane
