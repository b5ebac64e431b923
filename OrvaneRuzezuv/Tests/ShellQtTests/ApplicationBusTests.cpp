#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QSignalSpy>

#include "OrvaneTestSupport/Eventually.hpp"
#include "Shell/Qt/ApplicationBus.hpp"
#include "Shell/Qt/ApplicationDBusAdaptor.hpp"
#include "Shell/Qt/SleepInhibitor.hpp"
#include "Shortcuts/DBus/ShortcutsBusNames.hpp"
#include "ShortcutsDBusTests/PrivateSessionBus.hpp"
#include "Support/BusSignalCounter.hpp"
#include "Support/OffMainThread.hpp"

namespace orvane {
namespace {

using testing::offMainThread;

int connectionCount = 0;

// A connection of its own to the run's private bus, closed at the end.
class Connection {
 public:
  Connection()
      : name_(QStringLiteral("shell-test-%1").arg(++connectionCount)),
        bus_(testing::sessionBus().connect(name_)) {}
  ~Connection() { QDBusConnection::disconnectFromBus(name_); }
  QDBusConnection& operator*() { return bus_; }
  QDBusConnection* operator->() { return &bus_; }

 private:
  QString name_;
  QDBusConnection bus_;
};

TEST(ApplicationBus, TheFirstInstanceHoldsTheNameAndASecondActivatesIt) {
  Connection first;
  Connection second;
  {
    ApplicationBus running(*first);
    ASSERT_EQ(running.claim(), ApplicationBusName::Claim::claimed);
    QSignalSpy activated(&running.application(), &ApplicationDBusAdaptor::activateRequested);

    ApplicationBus another(*second);
    EXPECT_EQ(another.claim(), ApplicationBusName::Claim::heldByAnotherInstance);
    EXPECT_TRUE(
        offMainThread([&] { return ApplicationDBusAdaptor::activateRunningInstance(*second); }));
    EXPECT_EQ(activated.count(), 1);

    QSignalSpy action(&running.application(), &ApplicationDBusAdaptor::actionRequested);
    QDBusMessage call = QDBusMessage::createMethodCall(
        ShortcutsBusNames::service, ApplicationDBusAdaptor::objectPath,
        ApplicationDBusAdaptor::interface, QStringLiteral("ActivateAction"));
    call << QStringLiteral("backlight-off") << QVariantList() << QVariantMap();
    const QDBusMessage reply = offMainThread([&] { return second->call(call); });
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(action.count(), 1);
    EXPECT_EQ(action.front().front().toString(), QStringLiteral("backlight-off"));
  }
  // Gone with its holder: a later launch finds nobody to activate.
  EXPECT_FALSE(second->interface()->isServiceRegistered(ShortcutsBusNames::service));
  EXPECT_FALSE(ApplicationDBusAdaptor::activateRunningInstance(*second));
}

TEST(ApplicationBus, RefusesCallersOfAnotherUser) {
  Connection server;
  Connection client;
  ApplicationDBusAdaptor adaptor([](uid_t) { return false; });
  ASSERT_TRUE(adaptor.registerObject(*server));
  QSignalSpy activated(&adaptor, &ApplicationDBusAdaptor::activateRequested);
  QDBusMessage call =
      QDBusMessage::createMethodCall(server->baseService(), ApplicationDBusAdaptor::objectPath,
                                     ApplicationDBusAdaptor::interface, QStringLiteral("Activate"));
  call << QVariantMap();
  const QDBusMessage reply = offMainThread([&] { return client->call(call); });
  EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
  EXPECT_EQ(activated.count(), 0);
  server->unregisterObject(ApplicationDBusAdaptor::objectPath);
}

TEST(ApplicationBus, AnnouncesThatThePresetsMayHaveChanged) {
  Connection server;
  Connection listener;
  ApplicationBus running(*server);
  ASSERT_EQ(running.claim(), ApplicationBusName::Claim::claimed);
  testing::BusSignalCounter receiver;
  ASSERT_TRUE(listener->connect(QString(), ShortcutsBusNames::objectPath,
                                ShortcutsBusNames::interface, QStringLiteral("PresetsChanged"),
                                &receiver, SLOT(received())));
  std::thread worker([&] { running.notifyPresetsChanged(); });  // from an effect's thread
  worker.join();
  EXPECT_TRUE(testing::eventually([&] {
    QCoreApplication::processEvents();
    return receiver.count == 1;
  }));
}

// logind's Inhibit on the private bus: hands out the writing end of a pipe
// and keeps the reading end, which sees the end of the file once every copy
// of the lock is closed.
class FakeLogind : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  explicit FakeLogind(QDBusConnection bus) : bus_(bus) {
    bus_.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                        QDBusConnection::ExportAllSlots);
    bus_.registerService(QStringLiteral("org.freedesktop.login1"));
  }
  ~FakeLogind() override {
    bus_.unregisterService(QStringLiteral("org.freedesktop.login1"));
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    if (readEnd >= 0) ::close(readEnd);
  }

  // Whether a lock handed out is still held by someone.
  bool isHeld() const {
    if (readEnd < 0) return false;
    pollfd closed{readEnd, POLLIN, 0};
    return ::poll(&closed, 1, 0) == 0;
  }

  QString what;
  QString mode;
  int requests = 0;
  int readEnd = -1;

 public Q_SLOTS:
  QDBusUnixFileDescriptor Inhibit(const QString& what_, const QString&, const QString&,
                                  const QString& mode_) {
    ++requests;
    what = what_;
    mode = mode_;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    if (readEnd >= 0) ::close(readEnd);
    readEnd = ends[0];
    QDBusUnixFileDescriptor lock(ends[1]);  // a copy; ours closes below
    ::close(ends[1]);
    return lock;
  }

 private:
  QDBusConnection bus_;
};

TEST(SleepInhibitor, HoldsLogindsLockWhileAskedAndGivesItBack) {
  Connection logindConnection;
  Connection client;
  FakeLogind logind(*logindConnection);
  SleepInhibitor inhibitor(*client);
  QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);

  inhibitor.setHeld(true);
  inhibitor.setHeld(true);  // one request
  ASSERT_TRUE(held.wait(10000));
  EXPECT_TRUE(inhibitor.isHeld());
  EXPECT_TRUE(logind.isHeld());
  EXPECT_EQ(logind.requests, 1);
  EXPECT_EQ(logind.what, QStringLiteral("sleep:shutdown"));
  EXPECT_EQ(logind.mode, QStringLiteral("block"));

  inhibitor.setHeld(false);
  EXPECT_FALSE(inhibitor.isHeld());
  // The bus's copy of the reply goes with its watcher, in the next turn of
  // the loop.
  EXPECT_TRUE(testing::eventually([&] {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !logind.isHeld();
  }));
}

TEST(SleepInhibitor, ALockThatArrivesTooLateIsClosedAtOnce) {
  Connection logindConnection;
  Connection client;
  FakeLogind logind(*logindConnection);
  SleepInhibitor inhibitor(*client);
  inhibitor.setHeld(true);
  inhibitor.setHeld(false);  // the write ended before logind answered
  ASSERT_TRUE(testing::eventually([&] {
    QCoreApplication::processEvents();
    return logind.requests == 1 && logind.readEnd >= 0;
  }));
  ASSERT_TRUE(testing::eventually([&] {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !logind.isHeld();
  }));
  EXPECT_FALSE(inhibitor.isHeld());
}

TEST(SleepInhibitor, DoesWithoutLogind) {
  Connection client;  // nobody holds org.freedesktop.login1 here
  SleepInhibitor inhibitor(*client);
  QSignalSpy held(&inhibitor, &SleepInhibitor::heldChanged);
  inhibitor.setHeld(true);
  ASSERT_TRUE(testing::eventually([&] {
    QCoreApplication::processEvents();
    return !inhibitor.isRequesting();
  }));
  EXPECT_FALSE(inhibitor.isHeld());
  EXPECT_EQ(held.count(), 0);
}

}  // namespace
}  // namespace orvane

#include "ApplicationBusTests.moc"
