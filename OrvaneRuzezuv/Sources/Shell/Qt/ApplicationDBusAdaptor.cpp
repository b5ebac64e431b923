/*
 * Exports org.freedesktop.Application at the application's object path and lets a new launch
 * activate the instance that owns the shortcuts' service name. Bus calls get delayed replies:
 * Activate passes the call gate before replying and emitting activateRequested. ActivateAction is
 * handed to the shortcuts adaptor along with the message it must answer.
 */
#include "Shell/Qt/ApplicationDBusAdaptor.hpp"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include "Shortcuts/DBus/ShortcutsBusNames.hpp"

namespace orvane {

const QString ApplicationDBusAdaptor::objectPath = QStringLiteral("/com/orvane/OrvaneRuzezuv");
const QString ApplicationDBusAdaptor::interface = QStringLiteral("org.freedesktop.Application");

ApplicationDBusAdaptor::ApplicationDBusAdaptor(ShortcutsDBusAdaptor& shortcuts,
                                               BusCallGate::CallerCheck isAllowedCaller,
                                               QObject* parent)
    : QObject(parent),
      shortcuts_(shortcuts),
      gate_(new BusCallGate(std::move(isAllowedCaller), this)) {
  // Registers the variant list and map types so the slots' D-Bus signatures can be marshalled.
  qDBusRegisterMetaType<UnreadVariantList>();
  qDBusRegisterMetaType<UnreadVariantMap>();
}

bool ApplicationDBusAdaptor::registerObject(QDBusConnection bus) {
  BusCallGate::guard(bus);
  return bus.registerObject(objectPath, interface, this, QDBusConnection::ExportAllSlots);
}

void ApplicationDBusAdaptor::Activate(const UnreadVariantMap&) {
  // A call from within the process skips the gate and emits at once.
  if (!calledFromDBus()) {
    Q_EMIT activateRequested();
    return;
  }
  // The reply waits until the gate admits the caller; the callback then releases the gate, sends
  // the reply and emits.
  setDelayedReply(true);
  const QDBusMessage call = message();
  const QDBusConnection bus = connection();
  gate_->admit(call, bus, [this, call, bus] {
    gate_->release();
    bus.send(call.createReply());
    Q_EMIT activateRequested();
  });
}

void ApplicationDBusAdaptor::Open(const QStringList&, const UnreadVariantMap& platformData) {
  // The file list is ignored; opening is handled as plain activation.
  Activate(platformData);
}

void ApplicationDBusAdaptor::ActivateAction(const QString& name, const UnreadVariantList&,
                                            const UnreadVariantMap&) {
  // Only bus calls run an action, since the shortcuts adaptor answers the message itself.
  if (!calledFromDBus()) return;
  setDelayedReply(true);
  shortcuts_.runDesktopAction(message(), connection(), name);
}

ApplicationDBusAdaptor::Activation ApplicationDBusAdaptor::activateRunningInstance(
    QDBusConnection bus, int timeoutMs) {
  QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
  if (!daemon) return Activation::nobody;
  // The unique name that owns the service now; no owner means no running instance.
  const QDBusReply<QString> owner = daemon->serviceOwner(ShortcutsBusNames::service);
  if (!owner.isValid()) return Activation::nobody;
  const QDBusReply<uint> ownerUid = daemon->serviceUid(owner.value());
  if (!ownerUid.isValid()) return Activation::nobody;
  // An owner under another user id is not taken for this user's instance.
  if (ownerUid.value() != ::getuid()) return Activation::notThisApplication;
  // To the unique name just checked, so that nobody takes the call over.
  QDBusMessage call = QDBusMessage::createMethodCall(owner.value(), objectPath, interface,
                                                     QStringLiteral("Activate"));
  call << QVariantMap();
  call.setAutoStartService(false);
  const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return Activation::activated;
  const QDBusError error(reply);
  // Errors about the object, interface, method or arguments mean the owner does not speak this
  // interface; an unknown service means it is gone.
  switch (error.type()) {
    case QDBusError::ServiceUnknown:
      return Activation::nobody;
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::InvalidSignature:
    case QDBusError::InvalidArgs:
      return Activation::notThisApplication;
    default:
      break;
  }
  if (error.name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    return Activation::nobody;  // it quit in between
  }
  // Anything else, a timeout included, counts as an instance that did not answer.
  return Activation::notAnswering;
}

}  // namespace orvane

#include "moc_ApplicationDBusAdaptor.cpp"
