/*
 * Screens each incoming call in a fixed order: the size of its arguments, then the bound on calls
 * in progress, then the sender's user. That user comes from a cache or from an asynchronous
 * GetConnectionUnixUser query, whose answer decides the call later. admit() counts every call as
 * in progress at its start. A refusal releases the count itself, while the caller of an admitted
 * call releases it through release().
 */
#include "Shortcuts/DBus/BusCallGate.hpp"

#include <dlfcn.h>

#include <utility>

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "Shortcuts/DBus/BusArgumentSize.hpp"
#include "Shortcuts/DBus/BusCallScreen.hpp"
#include "Shortcuts/DBus/ShortcutsBusNames.hpp"

namespace orvane {

BusCallGate::BusCallGate(CallerCheck isAllowed, QObject* parent)
    : QObject(parent), isAllowed_(std::move(isAllowed)) {}

QString BusCallGate::tooLargeMessage() {
  return QStringLiteral("参数太大（合计最多 %1 字节），没有执行").arg(kMaxArgumentBytes);
}

void BusCallGate::guard(const QDBusConnection& bus) {
  keepReading(bus);
  BusCallScreen::start();
}

void BusCallGate::keepReading(const QDBusConnection& bus) {
  // The toolkit links libdbus and hands out its connection for calls of
  // libdbus's own; only the one function is needed, so it is looked up
  // rather than linked.
  using SetLimit = void (*)(void* connection, long size);
  // Looked up once per process. When libdbus does not export the function, the pointer is null and
  // keepReading does nothing.
  static const auto setLimit =
      reinterpret_cast<SetLimit>(::dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
  if (setLimit != nullptr && bus.internalPointer() != nullptr) {
    setLimit(bus.internalPointer(), kReceiveLimit);
  }
}

void BusCallGate::admit(const QDBusMessage& call, const QDBusConnection& bus,
                        std::function<void()> admitted) {
  // Counted before any check, so that each refusal, which calls release(), leaves the count as it
  // was. With 16 in progress, a 17th raises it to 17, is refused as busy and brings it back to 16.
  ++inProgress_;
  if (BusArgumentSize::of(call.arguments(), kMaxArgumentBytes) > kMaxArgumentBytes) {
    refuse(call, bus, ShortcutsBusNames::tooLargeError, tooLargeMessage());
    return;
  }
  if (inProgress_ > kMaxCallsInProgress) {
    refuseBusy(call, bus);
    return;
  }
  const QString sender = call.service();
  // A known sender is decided at once, without a round trip to the bus.
  if (const auto known = knownSenders_.constFind(sender); known != knownSenders_.constEnd()) {
    decide(call, bus, known.value(), admitted);
    return;
  }
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
  ask << sender;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, call, bus, sender, admitted = std::move(admitted)](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusPendingReply<uint> uid = *done;
            if (uid.isValid()) {
              // Clearing the whole cache at kKnownSenders entries keeps it bounded; a sender
              // dropped this way is asked about again on its next call.
              if (knownSenders_.size() >= kKnownSenders) knownSenders_.clear();
              knownSenders_.insert(sender, static_cast<uid_t>(uid.value()));
              decide(call, bus, static_cast<uid_t>(uid.value()), admitted);
              return;
            }
            if (uid.error().name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
              // Gone: nobody reads the answer, and nothing runs for nobody.
              refuse(call, bus, QDBusError::errorString(QDBusError::AccessDenied),
                     QStringLiteral("只接受本用户的程序调用"));
              return;
            }
            // Any other error leaves the user unknown, so the call is refused as a failure the
            // caller may retry.
            refuse(call, bus, ShortcutsBusNames::failedError,
                   QStringLiteral("无法确认调用方的用户，请稍后再试"));
          });
}

void BusCallGate::decide(const QDBusMessage& call, const QDBusConnection& bus, uid_t caller,
                         const std::function<void()>& admitted) {
  // The check decides on the user ID alone, whether it came from the cache or a fresh answer.
  if (!isAllowed_(caller)) {
    refuse(call, bus, QDBusError::errorString(QDBusError::AccessDenied),
           QStringLiteral("只接受本用户的程序调用"));
    return;
  }
  admitted();
}

void BusCallGate::release() { --inProgress_; }

void BusCallGate::refuseBusy(const QDBusMessage& call, const QDBusConnection& bus) {
  refuse(call, bus, QDBusError::errorString(QDBusError::LimitsExceeded),
         QStringLiteral("同时进行的快捷指令太多，请稍后再试"));
}

void BusCallGate::refuse(const QDBusMessage& call, const QDBusConnection& bus, const QString& name,
                         const QString& message) {
  // Every refusal ends the in-progress count that admit() raised, before the error reply goes out.
  release();
  bus.send(call.createErrorReply(name, message));
}

}  // namespace orvane
