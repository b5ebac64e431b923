#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantList>

#include "PrivateSessionBus.hpp"
#include "Shortcuts/DBus/ApplicationBusName.hpp"
#include "Shortcuts/DBus/ShortcutsBusNames.hpp"
#include "Shortcuts/DBus/ShortcutsDBusAdaptor.hpp"
#include "Support/OffMainThread.hpp"
#include "Support/ShortcutTestStack.hpp"

namespace orvane::testing {

// The shortcut service of an application over the simulated keyboard, on the
// private bus: a server connection holding the application's name with the
// adaptor exported, and a client connection that calls it.
class ShortcutBusTest : public ::testing::Test {
 protected:
  // Builds the adaptor with `check` (served: every caller of this user).
  void serve(ShortcutsDBusAdaptor::CallerCheck check = ShortcutsDBusAdaptor::sameUser()) {
    adaptor = std::make_unique<ShortcutsDBusAdaptor>(stack.dependency(), std::move(check));
    ASSERT_TRUE(adaptor->registerObject(server));
    ASSERT_EQ(ApplicationBusName::claim(server), ApplicationBusName::Claim::claimed);
  }

  void TearDown() override {
    if (adaptor) {
      server.interface()->unregisterService(ShortcutsBusNames::service);
      server.unregisterObject(ShortcutsBusNames::objectPath);
      adaptor.reset();
    }
    QDBusConnection::disconnectFromBus(serverName);
    QDBusConnection::disconnectFromBus(clientName);
  }

  // One method call from the client, the main loop running meanwhile so that
  // the adaptor (on this thread) can answer.
  QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(ShortcutsBusNames::service, ShortcutsBusNames::objectPath,
                                       ShortcutsBusNames::interface, method);
    message.setArguments(arguments);
    return client.call(message, QDBus::BlockWithGui, 20'000);
  }

  template <class Work>
  auto offMainThread(Work work) {
    return testing::offMainThread(std::move(work));
  }

  static QList<QVariantMap> records(const QVariant& value) {
    return qdbus_cast<QList<QVariantMap>>(value);
  }

  static int nextConnection() {
    static std::atomic<int> next{0};
    return next++;
  }

  ShortcutTestStack stack;
  const int number = nextConnection();
  const QString serverName = QStringLiteral("server-%1").arg(number);
  const QString clientName = QStringLiteral("client-%1").arg(number);
  QDBusConnection server = sessionBus().connect(serverName);
  QDBusConnection client = sessionBus().connect(clientName);
  std::unique_ptr<ShortcutsDBusAdaptor> adaptor;
};

}  // namespace orvane::testing
