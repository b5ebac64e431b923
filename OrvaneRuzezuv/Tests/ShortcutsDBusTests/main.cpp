#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>

#include <QCoreApplication>

#include "PrivateSessionBus.hpp"

namespace orvane::testing {

namespace {
std::unique_ptr<PrivateSessionBus> bus;
}

const PrivateSessionBus& sessionBus() { return *bus; }

}  // namespace orvane::testing

// One private bus per test process; QtDBus wants an application object for
// its event dispatch.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  orvane::testing::bus = std::make_unique<orvane::testing::PrivateSessionBus>();
  // Whatever asks for "the session bus" gets the private one.
  ::setenv("DBUS_SESSION_BUS_ADDRESS",
           orvane::testing::bus->address().toStdString().c_str(), 1);
  const int result = RUN_ALL_TESTS();
  orvane::testing::bus.reset();
  return result;
}
