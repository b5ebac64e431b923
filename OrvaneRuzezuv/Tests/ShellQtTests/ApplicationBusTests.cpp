#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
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

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Protocol/DeviceLockPort.hpp"
#include "OrvaneCore/Protocol/ExclusiveChannelProvider.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "Shell/Qt/ApplicationBus.hpp"
#include "Shell/Qt/ApplicationDBusAdaptor.hpp"
#include "Shell/Qt/SleepInhibitor.hpp"
#include "Shortcuts/DBus/ApplicationBusName.hpp"
#include "Shortcuts/DBus/BusCallGate.hpp"
#include "Shortcuts/DBus/KeyboardSessionLane.hpp"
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

// A device lock that another process holds until the test lets go, or lets
// one session through: every session of a keyboard waits at it until then.
class HeldUntilOpenedDeviceLock final : public DeviceLockPort {
 public:
  std::unique_ptr<DeviceLease> acquire(KeyboardID, DeviceLockPurpose,
                                       std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    ++waiting_;
    const bool opened = changed_.wait(lock, stop, [&] { return opened_ || passes_ > 0; });
    --waiting_;
    if (!opened) throw CancellationError{};
    if (!opened_) {
      --passes_;
      ++passed_;
    }
    return std::make_unique<Lease>();
  }

  void open() {
    {
      std::lock_guard lock(mutex_);
      opened_ = true;
    }
    changed_.notify_all();
  }
  // Lets the next session through.
  void letOneThrough() {
    {
      std::lock_guard lock(mutex_);
      ++passes_;
    }
    changed_.notify_all();
  }
  // Sessions waiting for the lock.
  int waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  // Sessions let through one at a time.
  int passed() const {
    std::lock_guard lock(mutex_);
    return passed_;
  }

 private:
  struct Lease final : DeviceLease {
    void release() noexcept override {}
  };

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  int waiting_ = 0;
  int passes_ = 0;
  int passed_ = 0;
  bool opened_ = false;
};

// A call of a method of the application's interface or of the shortcuts'.
QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method,
                        const QVariantList& arguments) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(ShortcutsBusNames::service, path, interface, method);
  call.setArguments(arguments);
  return call;
}
QDBusMessage applicationCall(const QString& method, const QVariantList& arguments) {
  return methodCall(ApplicationDBusAdaptor::objectPath, ApplicationDBusAdaptor::interface, method,
                    arguments);
}
QDBusMessage shortcutsCall(const QString& method, const QVariantList& arguments) {
  return methodCall(ShortcutsBusNames::objectPath, ShortcutsBusNames::interface, method, arguments);
}

// The application on the bus over the simulated keyboard, whose sessions
// take their leases of `lock` (granted at once unless given), and a client.
// The desktop actions that reach the keyboard without values.
QStringList keyboardActions() { return {"keyboard-status", "keyboard-battery", "backlight-off"}; }

// A call of every kind of the shortcuts' interface that reaches the keyboard.
QList<QDBusMessage> keyboardCalls() {
  return {
      shortcutsCall("GetKeyboardStatus", {QString()}),
      shortcutsCall("GetBattery", {QString()}),
      shortcutsCall("TurnOffBacklight", {QString(), QString()}),
      shortcutsCall("RunAppShortcut", {QStringLiteral("keyboard-status")}),
  };
}

struct RunningApplication {
  explicit RunningApplication(std::shared_ptr<DeviceLockPort> lock = nullptr)
      : stack({}, {}, std::move(lock)) {}

  Connection server;
  Connection client;
  testing::ShortcutTestStack stack;
  ApplicationBus running{*server, stack.dependency()};
};

TEST(ApplicationBus, AFloodOfBusCallsKeepsTheToolWaitingBehindOneOfTheirSessionsAtMost) {
  auto lock = std::make_shared<HeldUntilOpenedDeviceLock>();
  RunningApplication app(lock);
  ASSERT_EQ(app.running.claim(), ApplicationBusName::Claim::claimed);
  std::optional<KeyboardStatusReport> toolsStatus;
  // Whatever fails, the keyboard is free before the calls still running are
  // stopped (a caller of a change waits for it to be written) and the tool's
  // thread is joined.
  struct AtTheEnd {
    HeldUntilOpenedDeviceLock& lock;
    std::thread tool;
    ~AtTheEnd() {
      lock.open();
      if (tool.joinable()) tool.join();
    }
  } atTheEnd{*lock, {}};
  const int threadsBefore = threadCount();
  // Who waits for the keyboard, first come first served: one session at the
  // lock, the others at the process's own gate before it.
  const auto gate = app.stack.core.channels()->gate();
  const ExclusiveChannelProvider::Key vendor{app.stack.keyboard().id,
                                             SimulatedKeyboardHub::vendorUsagePage};
  const auto atGate = [&] { return static_cast<int>(gate->waiterCount(vendor)); };

  // Every kind of call that reaches the keyboard, many times over: the
  // desktop actions that run without values, and the shortcuts' actions
  // and app shortcuts.
  const QStringList names = keyboardActions();
  const QList<QDBusMessage> kinds = keyboardCalls();
  std::vector<QDBusPendingCall> desktopActions;
  std::vector<QDBusPendingCall> shortcuts;
  for (int i = 0; i < 300; ++i) {
    desktopActions.push_back(
        app.client->asyncCall(activateAction(ShortcutsBusNames::service, names[i % names.size()])));
    shortcuts.push_back(app.client->asyncCall(kinds[i % kinds.size()], 120'000));
  }
  ASSERT_TRUE(testing::eventually([&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return lock->waiting() == 1;
  }));
  // The tool (or a window) asks for the keyboard's status meanwhile: it
  // waits behind the one session of theirs that has the keyboard.
  atTheEnd.tool = std::thread([&] { toolsStatus = app.stack.automation.status(std::nullopt); });
  ASSERT_TRUE(testing::eventually([&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return atGate() >= 1;
  }));
  // Nothing else comes to the keyboard while it is held: the next of their
  // sessions starts once this one has ended.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(lock->waiting(), 1);
  EXPECT_EQ(atGate(), 1);
  EXPECT_LE(threadCount() - threadsBefore, 2);

  // Its session needs nothing of the main thread.
  lock->open();
  atTheEnd.tool.join();
  ASSERT_TRUE(toolsStatus.has_value());
  EXPECT_EQ(toolsStatus->keyboard.id, app.stack.keyboard().id);
  // Each call was answered: by its run, by the run it joined, or with a
  // refusal beyond the bound of calls in progress; every call of the
  // shortcuts' interface let in while the keyboard was held was served.
  ASSERT_TRUE(answered(desktopActions));
  ASSERT_TRUE(answered(shortcuts));
  const auto served = [](const std::vector<QDBusPendingCall>& calls) {
    int count = 0;
    for (const QDBusPendingCall& call : calls) {
      if (!call.isError()) {
        ++count;
        continue;
      }
      EXPECT_EQ(call.error().type(), QDBusError::LimitsExceeded)
          << call.error().message().toStdString();
    }
    return count;
  };
  EXPECT_GT(served(desktopActions), 0);
  EXPECT_GE(served(shortcuts), ShortcutsDBusAdaptor::kMaxRunningCalls);
  EXPECT_LT(served(shortcuts), static_cast<int>(shortcuts.size()));
  // The application's own interface answers throughout.
  QSignalSpy activated(&app.running.application(), &ApplicationDBusAdaptor::activateRequested);
  EXPECT_EQ(
      offMainThread([&] { return ApplicationDBusAdaptor::activateRunningInstance(*app.client); }),
      Activation::activated);
  EXPECT_EQ(activated.count(), 1);
}

// The application's adaptors on the bus over a keyboard whose sessions the
// test lets through, one at a time, in a time of the test's own: the clock by
// which the application times its keyboard's lane moves only when the test
// moves it.
struct ApplicationOnASlowKeyboard {
  using Clock = KeyboardSessionLane::Clock;

  ApplicationOnASlowKeyboard() {
    EXPECT_TRUE(shortcuts.registerObject(*server));
    EXPECT_TRUE(application.registerObject(*server));
    EXPECT_EQ(ApplicationBusName::claim(*server), ApplicationBusName::Claim::claimed);
  }
  // Whatever failed, the keyboard is free before the calls still running
  // are stopped.
  ~ApplicationOnASlowKeyboard() {
    lock->open();
    server->interface()->unregisterService(ShortcutsBusNames::service);
    server->unregisterObject(ShortcutsBusNames::objectPath);
    server->unregisterObject(ApplicationDBusAdaptor::objectPath);
  }

  // What the application sent to `client` before has reached it.
  bool sync(Connection& client) {
    return offMainThread([&] {
             return client->call(applicationCall("Activate", {QVariantMap()}));
           }).type() == QDBusMessage::ReplyMessage;
  }
  // Waits, serving the bus, until a session waits for the keyboard or `done`.
  bool sessionWaitsOr(const std::function<bool()>& done) {
    return testing::eventually([&] {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      return lock->waiting() == 1 || done();
    });
  }
  // Lets the session waiting for the keyboard through.
  bool letOneThrough() {
    const int passed = lock->passed();
    lock->letOneThrough();
    return testing::eventually([&] { return lock->passed() > passed; });
  }

  std::shared_ptr<HeldUntilOpenedDeviceLock> lock = std::make_shared<HeldUntilOpenedDeviceLock>();
  testing::ShortcutTestStack stack{{}, {}, lock};
  Connection server;
  Connection client;
  Clock::time_point now{};
  ShortcutsDBusAdaptor shortcuts{stack.dependency(), ShortcutsDBusAdaptor::sameUser(),
                                 [this] { return now; }};
  ApplicationDBusAdaptor application{shortcuts};
};

// Under a flood, each of the slow keyboard's sessions takes kSession. Every
// answer is stamped with the time at which it was sent: each reply the
// application sends before the next session starts has reached the client
// once the application answers a call sent after that (the bus keeps the
// order of one connection's messages).
TEST(ApplicationBus, UnderAFloodOnASlowKeyboardNoCallIsAnsweredAfterItsCallerStoppedWaiting) {
  using Clock = KeyboardSessionLane::Clock;
  constexpr Clock::duration kSession = std::chrono::seconds(2);
  // How long libdbus, GDBus and dbus-send wait for an answer by default.
  constexpr Clock::duration kCallersWait = std::chrono::seconds(25);
  constexpr int kFloodSessions = 40;

  ApplicationOnASlowKeyboard app;
  auto& lock = app.lock;
  auto& client = app.client;
  auto& now = app.now;

  struct Call {
    QDBusPendingCall pending;
    Clock::time_point sent;
    std::optional<Clock::time_point> answered;
  };
  std::vector<Call> calls;
  const auto send = [&](const QDBusMessage& message) {
    calls.push_back({client->asyncCall(message, 600'000), now, std::nullopt});
  };
  const auto allFinished = [&] {
    return std::all_of(calls.begin(), calls.end(),
                       [](const Call& call) { return call.pending.isFinished(); });
  };
  const auto sync = [&] { return app.sync(client); };
  // Lets the keyboard's next session (if one waits) take its time, once the
  // answers sent until it began have been stamped.
  const auto passSession = [&] {
    if (!app.sessionWaitsOr(allFinished) || !sync()) return false;
    for (Call& call : calls) {
      if (!call.answered && call.pending.isFinished()) call.answered = now;
    }
    now += kSession;
    return lock->waiting() == 0 || app.letOneThrough();
  };

  // Every gate knows the caller's user, and the lane has timed a session.
  ASSERT_TRUE(sync());
  EXPECT_EQ(offMainThread([&] {
              return client->call(activateAction(ShortcutsBusNames::service, "no-such-action"));
            }).errorName(),
            QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
  send(shortcutsCall("GetKeyboardStatus", {QString()}));
  while (!calls.front().answered) ASSERT_TRUE(passSession());
  ASSERT_FALSE(calls.front().pending.isError())
      << calls.front().pending.error().message().toStdString();
  calls.clear();

  // Two calls of each interface, of every kind that reaches the keyboard,
  // while the keyboard takes each session's time.
  const QStringList names = keyboardActions();
  const QList<QDBusMessage> kinds = keyboardCalls();
  for (int session = 0, sent = 0; session < kFloodSessions; ++session) {
    for (int i = 0; i < 2; ++i, ++sent) {
      send(kinds[sent % kinds.size()]);
      send(activateAction(ShortcutsBusNames::service, names[sent % names.size()]));
    }
    ASSERT_TRUE(passSession());
  }
  for (int session = 0; !std::all_of(calls.begin(), calls.end(),
                                     [](const Call& call) { return call.answered.has_value(); });
       ++session) {
    ASSERT_LT(session, 1000);
    ASSERT_TRUE(passSession());
  }

  // Each was answered while its caller still waited: served, or refused at
  // once (every session takes the same time here, so the lane's
  // expectations hold and none waits to be refused at its turn).
  int served = 0;
  for (const Call& call : calls) {
    const QString what = call.pending.isError() ? call.pending.error().message() : "served";
    EXPECT_LE(*call.answered - call.sent, kCallersWait)
        << what.toStdString() << " after "
        << std::chrono::duration_cast<std::chrono::seconds>(*call.answered - call.sent).count()
        << " s";
    if (!call.pending.isError()) {
      ++served;
      continue;
    }
    EXPECT_EQ(call.pending.error().type(), QDBusError::LimitsExceeded) << what.toStdString();
    EXPECT_EQ(what, QStringLiteral("同时进行的快捷指令太多，请稍后再试"));
    EXPECT_EQ(*call.answered, call.sent) << "refused at its turn";
  }
  // The keyboard was kept busy meanwhile, and callers beyond what it could
  // serve in time were refused.
  EXPECT_GE(lock->passed(), kFloodSessions);
  EXPECT_GT(served, kFloodSessions);
  EXPECT_LT(served, static_cast<int>(calls.size()));
}

// A desktop action asked for by two callers while a long change holds the
// keyboard: the first caller's time at the lane has passed when the action's
// turn comes, the second's has not. The action runs once, for both, and both
// are told that it started: a refusal would have the first, retrying, run
// it a second time.
TEST(ApplicationBus, ADesktopActionMergedForTwoCallersTellsBothThatItStarted) {
  using namespace std::chrono_literals;
  ApplicationOnASlowKeyboard app;
  Connection other;
  // The lane has timed a session of 1 s.
  ASSERT_TRUE(app.sync(app.client));
  auto timing = app.client->asyncCall(shortcutsCall("GetKeyboardStatus", {QString()}));
  ASSERT_TRUE(app.sessionWaitsOr([] { return false; }));
  app.now += 1s;
  ASSERT_TRUE(app.letOneThrough());
  ASSERT_TRUE(answered({timing}));
  ASSERT_FALSE(timing.isError()) << timing.error().message().toStdString();

  // A change that holds the keyboard 22 s.
  auto change = app.client->asyncCall(shortcutsCall("TurnOffBacklight", {QString(), QString()}));
  ASSERT_TRUE(app.sessionWaitsOr([] { return false; }));
  const int sessionsBefore = app.lock->passed();
  auto first =
      app.client->asyncCall(activateAction(ShortcutsBusNames::service, "keyboard-battery"));
  ASSERT_TRUE(app.sync(app.client));
  app.now += 11s;
  auto second = other->asyncCall(activateAction(ShortcutsBusNames::service, "keyboard-battery"));
  ASSERT_TRUE(app.sync(other));
  EXPECT_FALSE(first.isFinished());
  EXPECT_FALSE(second.isFinished());
  app.now += 11s;
  ASSERT_TRUE(app.letOneThrough());
  ASSERT_TRUE(answered({change}));
  ASSERT_FALSE(change.isError()) << change.error().message().toStdString();

  // The action's turn: both are told that it started, the first too.
  ASSERT_TRUE(answered({first, second}));
  EXPECT_FALSE(first.isError()) << first.error().message().toStdString();
  EXPECT_FALSE(second.isError()) << second.error().message().toStdString();
  // It runs once: no session waits for the keyboard after its own.
  ASSERT_TRUE(app.sessionWaitsOr([] { return false; }));
  ASSERT_TRUE(app.letOneThrough());
  ASSERT_TRUE(app.sync(app.client));
  for (const auto until = std::chrono::steady_clock::now() + 500ms;
       std::chrono::steady_clock::now() < until;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(app.lock->waiting(), 0);
  EXPECT_EQ(app.lock->passed(), sessionsBefore + 2);
}

// Variants of one byte each: four bytes apiece on the bus.
QVariant variantBytes(int count) { return QVariantList(count, QVariant::fromValue<uchar>(7)); }

TEST(ApplicationBus, EveryArgumentCountsTowardsTheBoundOfACallsSize) {
  RunningApplication app;
  ASSERT_EQ(app.running.claim(), ApplicationBusName::Claim::claimed);
  QSignalSpy activated(&app.running.application(), &ApplicationDBusAdaptor::activateRequested);
  QSignalSpy ran(&app.running.shortcuts(), &ShortcutsDBusAdaptor::appShortcutFinished);

  const QVariant noParameter = QVariantList();
  const QVariant noPlatformData = QVariantMap();
  QVariantMap manyEntries;
  for (int i = 0; i < 5000; ++i) manyEntries.insert(QStringLiteral("k%1").arg(i), i);
  const struct {
    const char* what;
    QDBusMessage call;
  } tooLarge[] = {
      {"a parameter of 17 000 variants",
       applicationCall("ActivateAction",
                       {"keyboard-status", variantBytes(17'000), noPlatformData})},
      {"platform data holding an array",
       applicationCall("ActivateAction",
                       {"keyboard-status", noParameter,
                        QVariantMap{{"data", QVariantList(17'000, QVariant(3))}}})},
      {"a parameter holding 70 000 bytes",
       applicationCall("ActivateAction",
                       {"keyboard-status", QVariantList{QByteArray(70'000, 'x')}, noPlatformData})},
      {"platform data of 5000 entries", applicationCall("Activate", {manyEntries})},
      {"platform data of maps in maps",
       applicationCall("Open",
                       {QStringList{"file:///tmp/a"},
                        QVariantMap{{"outer", QVariantMap{{"inner", variantBytes(17'000)}}}}})},
  };
  for (const auto& refused : tooLarge) {
    const QDBusMessage reply = offMainThread([&] { return app.client->call(refused.call); });
    EXPECT_EQ(reply.errorName(), ShortcutsBusNames::tooLargeError) << refused.what;
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("参数太大（合计最多 65536 字节），没有执行"))
        << refused.what;
  }
  // The largest call the bus delivers (two byte arrays of 63 MiB), read
  // whole before anyone sees it, is refused the same way, and the
  // connection reads on.
  const QByteArray mostOfAnArray(63 << 20, 'x');
  const QDBusMessage largest = offMainThread([&] {
    return app.client->call(
        applicationCall("ActivateAction", {"keyboard-status", QVariantList{mostOfAnArray},
                                           QVariantMap{{"", mostOfAnArray}}}),
        QDBus::Block, 120'000);
  });
  EXPECT_EQ(largest.errorName(), ShortcutsBusNames::tooLargeError)
      << largest.errorMessage().toStdString();
  EXPECT_EQ(activated.count(), 0);
  EXPECT_EQ(ran.count(), 0);

  // Just below the bound, the same calls are served.
  for (const QDBusMessage& call :
       {applicationCall("ActivateAction",
                        {"keyboard-status", variantBytes(15'000), noPlatformData}),
        applicationCall("Activate", {QVariantMap{{"data", variantBytes(15'000)}}})}) {
    const QDBusMessage reply = offMainThread([&] { return app.client->call(call); });
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }
  EXPECT_EQ(activated.count(), 1);
  EXPECT_TRUE(ran.count() == 1 || ran.wait(20'000));
}

// The toolkit would make a string of every text of a list before any object
// saw the call: a call with a list too long for the gate is refused before
// that, on the bus's thread, while the main thread is away from its loop.
TEST(ApplicationBus, ListsOfTextsTooLongForTheGateAreRefusedBeforeTheyAreUnpacked) {
  RunningApplication app;
  ASSERT_EQ(app.running.claim(), ApplicationBusName::Claim::claimed);
  QSignalSpy activated(&app.running.application(), &ApplicationDBusAdaptor::activateRequested);

  // A one-letter text takes six bytes on the bus, a list four besides.
  const qsizetype fillingTheBound = (BusCallGate::kMaxArgumentBytes - 4) / 6;
  const QStringList overTheBound(fillingTheBound + 1, QStringLiteral("x"));
  const QStringList farOverTheBound(1'000'000, QStringLiteral("x"));
  const struct {
    const char* what;
    QDBusMessage call;
  } tooLarge[] = {
      {"Open", applicationCall("Open", {farOverTheBound, QVariantMap()})},
      {"KeyboardsWithIdentifiers", shortcutsCall("KeyboardsWithIdentifiers", {farOverTheBound})},
      {"PresetsWithIdentifiers", shortcutsCall("PresetsWithIdentifiers", {farOverTheBound})},
      {"a text over the bound", shortcutsCall("KeyboardsWithIdentifiers", {overTheBound})},
      // Wherever it goes: the toolkit unpacks a call before it looks for the
      // object.
      {"Introspect of /",
       methodCall(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                  QStringLiteral("Introspect"), {farOverTheBound})},
      {"a path with no object",
       methodCall(ApplicationDBusAdaptor::objectPath + QStringLiteral("/Nothing"),
                  ApplicationDBusAdaptor::interface, QStringLiteral("Open"),
                  {farOverTheBound, QVariantMap()})},
  };
  for (const auto& refused : tooLarge) {
    // The main thread, where the objects are served, waits here.
    const QDBusMessage reply = std::async(std::launch::async, [&] {
                                 return app.client->call(refused.call, QDBus::Block, 30'000);
                               }).get();
    EXPECT_EQ(reply.errorName(), ShortcutsBusNames::tooLargeError) << refused.what;
    EXPECT_EQ(reply.errorMessage(), BusCallGate::tooLargeMessage()) << refused.what;
  }
  EXPECT_EQ(activated.count(), 0);

  // The bound is the gate's: a list that fills it is served.
  const QDBusMessage filling = offMainThread([&] {
    return app.client->call(shortcutsCall("KeyboardsWithIdentifiers",
                                          {QStringList(fillingTheBound, QStringLiteral("x"))}));
  });
  EXPECT_EQ(filling.type(), QDBusMessage::ReplyMessage) << filling.errorMessage().toStdString();
}

// Keeps the number of texts of every signal it is connected to
// (QDBusConnection::connect with SLOT(receive(QStringList))).
class TextListReceiver : public QObject {
  Q_OBJECT

 public:
  std::vector<qsizetype> received;

 public Q_SLOTS:
  void receive(const QStringList& texts) { received.push_back(texts.size()); }
};

// Calls within the bound hold their messages until the main thread is done
// with them, and pile up while it is away; libdbus stops reading past its
// limit, and the toolkit cannot start it again from the main thread.
TEST(ApplicationBus, CallsWithinTheBoundThatWaitForTheMainThreadLeaveTheConnectionReading) {
  RunningApplication app;
  ASSERT_EQ(app.running.claim(), ApplicationBusName::Claim::claimed);
  // More than libdbus's own limit (63 MiB) together.
  const QByteArray nearTheBound(60'000, 'x');
  const int count = (63 << 20) / nearTheBound.size() + 100;
  const QDBusMessage ping = QDBusMessage::createMethodCall(
      ShortcutsBusNames::service, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
      QStringLiteral("Ping"));
  std::vector<QDBusPendingCall> calls;
  // The main thread waits here while the calls arrive; libdbus answers the
  // ping on the bus's thread once it has read them all.
  const QDBusMessage pinged =
      std::async(std::launch::async, [&] {
        for (int i = 0; i < count; ++i) {
          calls.push_back(app.client->asyncCall(
              applicationCall("ActivateAction",
                              {"keyboard-status", QVariantList{nearTheBound}, QVariantMap()}),
              120'000));
        }
        return app.client->call(ping, QDBus::Block, 60'000);
      }).get();
  EXPECT_EQ(pinged.type(), QDBusMessage::ReplyMessage) << pinged.errorMessage().toStdString();
  ASSERT_TRUE(answered(calls));
  for (const QDBusPendingCall& call : {calls.front(), calls.back()}) {
    EXPECT_TRUE(!call.isError() || call.error().type() == QDBusError::LimitsExceeded)
        << call.error().message().toStdString();
  }
  const QDBusMessage later = offMainThread([&] { return app.client->call(ping); });
  EXPECT_EQ(later.type(), QDBusMessage::ReplyMessage) << later.errorMessage().toStdString();
}

// A signal is unpacked as a call is, before the toolkit looks for who
// receives it: one too large for the gate is dropped on the bus's thread,
// addressed to the application or to all.
TEST(ApplicationBus, SignalsTooLargeForTheGateAreDroppedBeforeTheyAreUnpacked) {
  RunningApplication app;
  ASSERT_EQ(app.running.claim(), ApplicationBusName::Claim::claimed);
  const QString interface = QStringLiteral("com.orvane.Test");
  TextListReceiver receiver;
  ASSERT_TRUE(app.server->connect(QString(), ApplicationDBusAdaptor::objectPath, interface,
                                  QStringLiteral("Texts"), &receiver, SLOT(receive(QStringList))));
  const QStringList farOverTheBound(1'000'000, QStringLiteral("x"));
  for (const QString& destination : {app.server->baseService(), QString()}) {
    receiver.received.clear();
    // The small one after it arrives once the large one had its turn.
    for (const QStringList& texts : {farOverTheBound, QStringList{QStringLiteral("x")}}) {
      QDBusMessage signal =
          destination.isEmpty()
              ? QDBusMessage::createSignal(ApplicationDBusAdaptor::objectPath, interface,
                                           QStringLiteral("Texts"))
              : QDBusMessage::createTargetedSignal(destination, ApplicationDBusAdaptor::objectPath,
                                                   interface, QStringLiteral("Texts"));
      signal << texts;
      ASSERT_TRUE(app.client->send(signal));
    }
    ASSERT_TRUE(testing::eventually(
        [&] {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
          return !receiver.received.empty() && receiver.received.back() == 1;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(receiver.received, std::vector<qsizetype>{1}) << destination.toStdString();
  }
}

// libdbus as another library of the process uses it, found by name as that
// library finds it: the program's own definitions of the functions that add
// and remove a connection's handler come first.
struct LibDBusUser {
  using Connection = void;
  using Message = void;
  using Handler = int (*)(Connection*, Message*, void*);
  static constexpr int sessionBus = 0;
  static constexpr int textType = 's';

  Connection* (*connect)(int, void*) = find<Connection* (*)(int, void*)>("dbus_bus_get_private");
  void (*exitOnDisconnect)(Connection*, std::uint32_t) =
      find<void (*)(Connection*, std::uint32_t)>("dbus_connection_set_exit_on_disconnect");
  const char* (*uniqueName)(Connection*) =
      find<const char* (*)(Connection*)>("dbus_bus_get_unique_name");
  std::uint32_t (*addFilter)(Connection*, Handler, void*, void (*)(void*)) =
      find<std::uint32_t (*)(Connection*, Handler, void*, void (*)(void*))>(
          "dbus_connection_add_filter");
  void (*removeFilter)(Connection*, Handler, void*) =
      find<void (*)(Connection*, Handler, void*)>("dbus_connection_remove_filter");
  Message* (*newSignal)(const char*, const char*, const char*) =
      find<Message* (*)(const char*, const char*, const char*)>("dbus_message_new_signal");
  std::uint32_t (*setDestination)(Message*, const char*) =
      find<std::uint32_t (*)(Message*, const char*)>("dbus_message_set_destination");
  std::uint32_t (*appendArguments)(Message*, int, ...) =
      find<std::uint32_t (*)(Message*, int, ...)>("dbus_message_append_args");
  std::uint32_t (*isSignal)(Message*, const char*, const char*) =
      find<std::uint32_t (*)(Message*, const char*, const char*)>("dbus_message_is_signal");
  std::uint32_t (*send)(Connection*, Message*, std::uint32_t*) =
      find<std::uint32_t (*)(Connection*, Message*, std::uint32_t*)>("dbus_connection_send");
  void (*unrefMessage)(Message*) = find<void (*)(Message*)>("dbus_message_unref");
  std::uint32_t (*readWriteDispatch)(Connection*, int) =
      find<std::uint32_t (*)(Connection*, int)>("dbus_connection_read_write_dispatch");
  void (*close)(Connection*) = find<void (*)(Connection*)>("dbus_connection_close");
  void (*unref)(Connection*) = find<void (*)(Connection*)>("dbus_connection_unref");

  bool found() const {
    return connect && exitOnDisconnect && uniqueName && addFilter && removeFilter && newSignal &&
           setDestination && appendArguments && isSignal && send && unrefMessage &&
           readWriteDispatch && close && unref;
  }

 private:
  template <class Function>
  static Function find(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
  }
};

// Another library's handler: counts the signals Texts it sees.
struct TextsSeen {
  const LibDBusUser* dbus;
  int count = 0;

  static int handle(LibDBusUser::Connection*, LibDBusUser::Message* message, void* data) {
    auto* seen = static_cast<TextsSeen*>(data);
    if (seen->dbus->isSignal(message, "com.orvane.Test", "Texts")) ++seen->count;
    return 1;  // not yet handled: the next handler's
  }
};

// libdbus finds every handler again by the function and data it was added
// with, and aborts the process when a library removes one it does not find
// (as the desktop's accessibility bridge does when its bus goes away): the
// screen takes only the toolkit's own handlers, and gives those back.
TEST(ApplicationBus, AnotherUserOfLibdbusInTheProcessRemovesTheHandlersItAdded) {
  RunningApplication app;  // the toolkit's connections, screened
  ASSERT_EQ(app.running.claim(), ApplicationBusName::Claim::claimed);
  const LibDBusUser dbus;
  ASSERT_TRUE(dbus.found());
  // Closed and let go at the end, whatever fails.
  const std::unique_ptr<LibDBusUser::Connection, std::function<void(LibDBusUser::Connection*)>>
      open(dbus.connect(LibDBusUser::sessionBus, nullptr), [&](LibDBusUser::Connection* ended) {
        dbus.close(ended);
        dbus.unref(ended);
      });
  LibDBusUser::Connection* const connection = open.get();
  ASSERT_NE(connection, nullptr);
  dbus.exitOnDisconnect(connection, 0);
  TextsSeen seen{&dbus};
  ASSERT_TRUE(dbus.addFilter(connection, &TextsSeen::handle, &seen, nullptr));

  // Its handler sees what libdbus hands it, a signal far over the gate's
  // bound included.
  LibDBusUser::Message* const signal = dbus.newSignal("/", "com.orvane.Test", "Texts");
  ASSERT_NE(signal, nullptr);
  const std::string overTheBound(BusCallGate::kMaxArgumentBytes * 2, 'x');
  const char* text = overTheBound.c_str();
  dbus.setDestination(signal, dbus.uniqueName(connection));
  dbus.appendArguments(signal, LibDBusUser::textType, &text, 0);
  dbus.send(connection, signal, nullptr);
  dbus.unrefMessage(signal);
  EXPECT_TRUE(testing::eventually([&] {
    dbus.readWriteDispatch(connection, 20);
    return seen.count == 1;
  }));
  dbus.removeFilter(connection, &TextsSeen::handle, &seen);

  // A handler of the toolkit's library goes behind the screen, and its
  // removal finds it there (never dispatched to: it is no handler).
  const auto toolkits =
      reinterpret_cast<LibDBusUser::Handler>(reinterpret_cast<void*>(&QDBusConnection::sessionBus));
  ASSERT_TRUE(dbus.addFilter(connection, toolkits, &seen, nullptr));
  dbus.removeFilter(connection, toolkits, &seen);

  // The application's connection answers on.
  EXPECT_EQ(
      offMainThread([&] { return ApplicationDBusAdaptor::activateRunningInstance(*app.client); }),
      Activation::activated);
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
