/*
 * Asks the bus for the application's name and sorts the answer into the three outcomes the shell
 * acts on.
 */
#include "Shortcuts/DBus/ApplicationBusName.hpp"

#include <QDBusConnectionInterface>
#include <QDBusReply>

#include "Shortcuts/DBus/ShortcutsBusNames.hpp"

namespace orvane::ApplicationBusName {

Claim claim(QDBusConnection bus) {
  QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
  if (!daemon) return Claim::failed;
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = daemon->registerService(
      ShortcutsBusNames::service, QDBusConnectionInterface::DontQueueService,
      QDBusConnectionInterface::DontAllowReplacement);
  // A reply that is not valid means no usable answer, which counts as having no bus.
  if (!reply.isValid()) return Claim::failed;
  // With queueing refused, any result but ServiceRegistered means another connection holds the
  // name.
  return reply.value() == QDBusConnectionInterface::ServiceRegistered
             ? Claim::claimed
             : Claim::heldByAnotherInstance;
}

}  // namespace orvane::ApplicationBusName
