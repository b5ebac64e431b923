#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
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
#include "Support/ShortcutTestStack.hpp"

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

using Activation = ApplicationDBusAdaptor::Activation;

QDBusMessage activateAction(const QString& service, const QString& name) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, ApplicationDBusAdaptor::objectPath,
                                                     ApplicationDBusAdaptor::interface,
                                                     QStringLiteral("ActivateAction"));
  call << name << QVariantList() << QVariantMap();
  return call;
}

// Runs the main loop until every call has its answer.
bool answered(const std::vector<QDBusPendingCall>& calls) {
  return testing::eventually(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return std::all_of(calls.begin(), calls.end(),
                           [](const QDBusPendingCall& call) { return call.isFinished(); });
      },
      std::chrono::seconds(60));
}

int threadCount() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                        std::filesystem::directory_iterator()));
}

TEST(ApplicationBus, TheFirstInstanceHoldsTheNameAndASecondActivatesIt) {
  Connection first;
  Connection second;
  {
    ApplicationBus running(*first);
    ASSERT_EQ(running.claim(), ApplicationBusName::Claim::claimed);
    QSignalSpy activated(&running.application(), &ApplicationDBusAdaptor::activateRequested);

    ApplicationBus another(*second);
    EXPECT_EQ(another.claim(), ApplicationBusName::Claim::heldByAnotherInstance);
    EXPECT_EQ(
        offMainThread([&] { return ApplicationDBusAdaptor::activateRunningInstance(*second); }),
        Activation::activated);
    EXPECT_EQ(activated.count(), 1);

    // A desktop action runs its shortcut; the instance shows how it went.
    QSignalSpy finished(&running.shortcuts(), &ShortcutsDBusAdaptor::appShortcutFinished);
    const QDBusMessage reply = offMainThread(
        [&] { return second->call(activateAction(ShortcutsBusNames::service, "backlight-off")); });
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(20000));
    EXPECT_EQ(finished.front().front().toString(), QStringLiteral("backlight-off"));

    // A name that runs nothing is refused at once, quoting it tamely.
    const QDBusMessage unknown = offMainThread([&] {
      return second->call(activateAction(ShortcutsBusNames::service,
                                         QStringLiteral("x\u202Eevil\n") + QString(5000, 'y')));
    });
    EXPECT_EQ(unknown.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(unknown.errorMessage(), QStringLiteral("没有名为「xevil") + QString(59, 'y') +
                                          QStringLiteral("…」的快捷指令"));
  }
  // Gone with its holder: a later launch finds nobody to activate.
  EXPECT_FALSE(second->interface()->isServiceRegistered(ShortcutsBusNames::service));
  EXPECT_EQ(ApplicationDBusAdaptor::activateRunningInstance(*second), Activation::nobody);
}

TEST(ApplicationBus, RefusesCallersOfAnotherUser) {
  Connection server;
  Connection client;
  const auto nobody = [](uid_t) { return false; };
  ShortcutsDBusAdaptor shortcuts(
      AutomationDependency(std::make_shared<ShortcutDependencyManager>()), nobody);
  ApplicationDBusAdaptor adaptor(shortcuts, nobody);
  ASSERT_TRUE(adaptor.registerObject(*server));
  QSignalSpy activated(&adaptor, &ApplicationDBusAdaptor::activateRequested);
  QSignalSpy ran(&shortcuts, &ShortcutsDBusAdaptor::appShortcutFinished);
  QDBusMessage call =
      QDBusMessage::createMethodCall(server->baseService(), ApplicationDBusAdaptor::objectPath,
                                     ApplicationDBusAdaptor::interface, QStringLiteral("Activate"));
  call << QVariantMap();
  for (const QDBusMessage& refused :
       {call, activateAction(server->baseService(), "backlight-off")}) {
    const QDBusMessage reply = offMainThread([&] { return client->call(refused); });
    EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
  }
  EXPECT_EQ(activated.count(), 0);
  EXPECT_EQ(ran.count(), 0);
  server->unregisterObject(ApplicationDBusAdaptor::objectPath);
}

// Holds the application's name with an interface of the same name whose
// Activate never answers: an instance that hangs.
class HungInstance : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public Q_SLOTS:
  void Activate(const QVariantMap&) { setDelayedReply(true); }
};

TEST(ApplicationBus, ASecondLaunchTellsAnotherProgramFromAnInstanceThatDoesNotAnswer) {
  Connection holder;
  Connection launch;
  // Another program of this user holds the name, without the application's
  // objects: not an instance to hand the launch to.
  ASSERT_TRUE(holder->registerService(ShortcutsBusNames::service));
  EXPECT_EQ(offMainThread([&] { return ApplicationDBusAdaptor::activateRunningInstance(*launch); }),
            Activation::notThisApplication);

  // This program, hung: it does not answer within the time given.
  HungInstance hung;
  ASSERT_TRUE(holder->registerObject(ApplicationDBusAdaptor::objectPath, &hung,
                                     QDBusConnection::ExportAllSlots));
  EXPECT_EQ(
      offMainThread([&] { return ApplicationDBusAdaptor::activateRunningInstance(*launch, 300); }),
      Activation::notAnswering);
  holder->unregisterObject(ApplicationDBusAdaptor::objectPath);
  holder->unregisterService(ShortcutsBusNames::service);
}

TEST(ApplicationBus, AFloodOfDesktopActionsRunsNoMoreThanTheBoundAndTheFaceGoesOnAnswering) {
  Connection server;
  Connection client;
  // Every keyboard session waits for a lease that never comes, so that each
  // action admitted stays in progress until the bus side goes.
  testing::ShortcutTestStack stack({}, {}, std::make_shared<testing::HeldDeviceLock>());
  auto running = std::make_unique<ApplicationBus>(*server, stack.dependency());
  ASSERT_EQ(running->claim(), ApplicationBusName::Claim::claimed);
  QSignalSpy activated(&running->application(), &ApplicationDBusAdaptor::activateRequested);
  const int threadsBefore = threadCount();

  std::vector<QDBusPendingCall> calls;
  for (int i = 0; i < 1000; ++i) {
    calls.push_back(
        client->asyncCall(activateAction(ShortcutsBusNames::service, "keyboard-status")));
  }
  ASSERT_TRUE(answered(calls));
  int started = 0;
  for (const QDBusPendingCall& call : calls) {
    if (!call.isError()) {
      ++started;
      continue;
    }
    EXPECT_EQ(call.error().type(), QDBusError::LimitsExceeded)
        << call.error().message().toStdString();
  }
  EXPECT_EQ(started, ShortcutsDBusAdaptor::kMaxRunningCalls);
  EXPECT_EQ(running->shortcuts().callsInProgress(), ShortcutsDBusAdaptor::kMaxRunningCalls);
  EXPECT_LE(threadCount() - threadsBefore, ShortcutsDBusAdaptor::kMaxRunningCalls);

  // The shortcut methods share the bound, and the application still answers.
  QDBusMessage keyboards =
      QDBusMessage::createMethodCall(ShortcutsBusNames::service, ShortcutsBusNames::objectPath,
                                     ShortcutsBusNames::interface, QStringLiteral("Keyboards"));
  EXPECT_EQ(offMainThread([&] { return client->call(keyboards); }).errorName(),
            QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"));
  EXPECT_EQ(offMainThread([&] { return ApplicationDBusAdaptor::activateRunningInstance(*client); }),
            Activation::activated);
  EXPECT_EQ(activated.count(), 1);
  running.reset();  // stops the actions waiting for their keyboard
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
