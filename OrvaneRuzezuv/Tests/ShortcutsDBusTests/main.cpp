#include <gtest/gtest.h>

#include <QCoreApplication>

#include "PrivateSessionBus.hpp"

// One private bus per test process; QtDBus wants an application object for
// its event dispatch.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  const orvane::testing::ProcessSessionBus bus;
  return RUN_ALL_TESTS();
}
