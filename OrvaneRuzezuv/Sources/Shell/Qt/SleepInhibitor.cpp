/*
 * Holds or releases logind's sleep and shutdown inhibitor for the caller, which only states what
 * it wants through setHeld. The wanted_ flag records that wish. The pending_ flag keeps one
 * request in flight at a time. The lock_ descriptor is the lock itself: while it is valid, the
 * lock is held.
 */
#include "Shell/Qt/SleepInhibitor.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orvane {

SleepInhibitor::SleepInhibitor(std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void SleepInhibitor::setHeld(bool held) {
  // Recorded first, so a reply still in flight sees the latest wish.
  wanted_ = held;
  if (held) {
    // No second call while one is pending; the pending reply takes the lock if it is still wanted.
    if (!lock_.isValid() && !pending_) request();
    return;
  }
  if (lock_.isValid()) {
    lock_ = QDBusUnixFileDescriptor();  // closing our copy releases it
    // Emitted only when a lock was actually released.
    Q_EMIT heldChanged(false);
  }
}

void SleepInhibitor::request() {
  if (!bus_) bus_ = QDBusConnection::systemBus();
  // Returns without setting pending_, so a later setHeld(true) tries again.
  if (!bus_->isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep:shutdown") << QStringLiteral("ORVANE Ruzezuv")
       << QStringLiteral("正在写入键盘固件，中断可能使键盘无法使用") << QStringLiteral("block");
  // Logind is not launched just for this call; an absent service fails the call instead.
  call.setAutoStartService(false);
  pending_ = true;
  // The watcher is parented to this object, so a reply arriving after this object is destroyed
  // runs no handler.
  auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    pending_ = false;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    // Without logind (or refused), the write goes on all the same.
    if (reply.isError() || !reply.value().isValid()) return;
    if (!wanted_) return;  // the reply's descriptor closes with it
    lock_ = reply.value();
    Q_EMIT heldChanged(true);
  });
}

}  // namespace orvane

#include "moc_SleepInhibitor.cpp"
