#include "Shortcuts/DBus/AppShortcutForwarding.hpp"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include "Shortcuts/DBus/ShortcutsBusNames.hpp"
#include "Shortcuts/OrvaneShortcuts.hpp"
#include "Shortcuts/ShortcutArgumentError.hpp"

namespace orvane {

ForwardedAppShortcut forwardAppShortcut(const QString& name, QDBusConnection bus, int timeoutMs) {
  using Outcome = ForwardedAppShortcut::Outcome;
  try {
    OrvaneShortcuts::runnable(name.toStdString());
  } catch (const ShortcutArgumentError& error) {
    return {Outcome::unknownShortcut, QString::fromStdString(error.message())};
  }

  QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
  if (!daemon) return {Outcome::noRunningInstance, {}};
  const QDBusReply<QString> owner = daemon->serviceOwner(ShortcutsBusNames::service);
  if (!owner.isValid()) return {Outcome::noRunningInstance, {}};
  // The session bus is the user's own; a holder of another user is refused
  // all the same, as the control socket refuses a foreign server.
  const QDBusReply<uint> ownerUid = daemon->serviceUid(owner.value());
  if (!ownerUid.isValid() || ownerUid.value() != ::getuid()) {
    return {Outcome::failed, QStringLiteral("会话总线上的 ") + ShortcutsBusNames::service +
                                 QStringLiteral(" 不属于当前用户，没有转交快捷指令")};
  }

  // Addressed to the unique name just checked, so that no other process can
  // take the call over in between.
  QDBusMessage call = QDBusMessage::createMethodCall(owner.value(), ShortcutsBusNames::objectPath,
                                                     ShortcutsBusNames::interface,
                                                     QStringLiteral("RunAppShortcut"));
  call << name;
  call.setAutoStartService(false);
  const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) {
    return {Outcome::succeeded, reply.arguments().value(0).toString()};
  }
  const QDBusError error(reply);
  if (error.type() == QDBusError::ServiceUnknown ||
      error.name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    return {Outcome::noRunningInstance, {}};  // it quit in between
  }
  return {Outcome::failed, error.message()};
}

}  // namespace orvane
