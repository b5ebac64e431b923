#include "Shell/Qt/ApplicationDBusAdaptor.hpp"

#include <unistd.h>

#include <utility>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "Shortcuts/DBus/ShortcutsBusNames.hpp"

namespace orvane {

const QString ApplicationDBusAdaptor::objectPath = QStringLiteral("/com/orvane/OrvaneRuzezuv");
const QString ApplicationDBusAdaptor::interface = QStringLiteral("org.freedesktop.Application");

ApplicationDBusAdaptor::ApplicationDBusAdaptor(ShortcutsDBusAdaptor::CallerCheck isAllowedCaller,
                                               QObject* parent)
    : QObject(parent), isAllowedCaller_(std::move(isAllowedCaller)) {}

bool ApplicationDBusAdaptor::registerObject(QDBusConnection bus) {
  return bus.registerObject(objectPath, interface, this, QDBusConnection::ExportAllSlots);
}

bool ApplicationDBusAdaptor::admitCaller() {
  return !calledFromDBus() || ShortcutsDBusAdaptor::admitBusCaller(*this, isAllowedCaller_);
}

void ApplicationDBusAdaptor::Activate(const QVariantMap&) {
  if (admitCaller()) Q_EMIT activateRequested();
}

void ApplicationDBusAdaptor::Open(const QStringList&, const QVariantMap& platformData) {
  Activate(platformData);
}

void ApplicationDBusAdaptor::ActivateAction(const QString& name, const QVariantList&,
                                            const QVariantMap&) {
  if (admitCaller()) Q_EMIT actionRequested(name);
}

bool ApplicationDBusAdaptor::activateRunningInstance(QDBusConnection bus, int timeoutMs) {
  QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
  if (!daemon) return false;
  const QDBusReply<QString> owner = daemon->serviceOwner(ShortcutsBusNames::service);
  if (!owner.isValid()) return false;
  const QDBusReply<uint> ownerUid = daemon->serviceUid(owner.value());
  if (!ownerUid.isValid() || ownerUid.value() != ::getuid()) return false;
  // To the unique name just checked, so that nobody takes the call over.
  QDBusMessage call = QDBusMessage::createMethodCall(owner.value(), objectPath, interface,
                                                     QStringLiteral("Activate"));
  call << QVariantMap();
  call.setAutoStartService(false);
  return bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace orvane
