/*
 * Registers the shortcut and application objects on the session bus, then claims the name; a
 * failed registration or claim withdraws both objects. The destructor gives back the name and
 * objects only when the claim succeeded, and notifyPresetsChanged sends only under the same
 * condition, so an instance that lost the claim sends nothing.
 */
#include "Shell/Qt/ApplicationBus.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "Shortcuts/DBus/ShortcutsBusNames.hpp"

namespace orvane {

ApplicationBus::ApplicationBus(QDBusConnection bus, AutomationDependency automation)
    : bus_(std::move(bus)),
      shortcutAutomation_(automation),
      shortcuts_(std::make_unique<ShortcutsDBusAdaptor>(std::move(automation))),
      application_(std::make_unique<ApplicationDBusAdaptor>(*shortcuts_)) {
  // Without a connection nothing is registered and claim_ stays failed.
  if (!bus_.isConnected()) return;
  if (!shortcuts_->registerObject(bus_) || !application_->registerObject(bus_)) {
    withdraw();
    return;
  }
  claim_ = ApplicationBusName::claim(bus_);
  // Any outcome other than claimed withdraws the objects, so only the name's holder keeps them
  // registered.
  if (claim_ != ApplicationBusName::Claim::claimed) withdraw();
}

ApplicationBus::~ApplicationBus() {
  if (claim_ == ApplicationBusName::Claim::claimed) {
    if (QDBusConnectionInterface* daemon = bus_.interface()) {
      daemon->unregisterService(ShortcutsBusNames::service);
    }
    withdraw();
  }
}

void ApplicationBus::notifyPresetsChanged() const {
  if (claim_ != ApplicationBusName::Claim::claimed) return;
  // QDBusConnection sends from any thread.
  QDBusConnection(bus_).send(QDBusMessage::createSignal(ShortcutsBusNames::objectPath,
                                                        ShortcutsBusNames::interface,
                                                        QStringLiteral("PresetsChanged")));
}

void ApplicationBus::withdraw() {
  bus_.unregisterObject(ShortcutsBusNames::objectPath);
  bus_.unregisterObject(ApplicationDBusAdaptor::objectPath);
}

}  // namespace orvane
