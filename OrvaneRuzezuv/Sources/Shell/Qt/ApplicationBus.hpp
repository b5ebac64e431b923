#pragma once

#include <memory>

#include <QDBusConnection>

#include "Shell/Qt/ApplicationDBusAdaptor.hpp"
#include "Shortcuts/DBus/ApplicationBusName.hpp"
#include "Shortcuts/DBus/ShortcutsDBusAdaptor.hpp"

namespace orvane {

// The application's side of the session bus: the shortcut actions and the
// application interface exported, then the application's name claimed, so
// that nobody reaches the name before its objects exist. Whoever holds the
// name is the one running instance; a launch that finds it held hands its
// request to the holder and quits.
//
// Built in main before anything else of the application, so that a second
// launch builds nothing (a simulated one would empty the first one's
// settings). Calls arrive once the main loop runs. Main thread only.
class ApplicationBus {
 public:
  // The shortcut actions reach keyboard automation through `automation`; by
  // default through a manager of the bus's own, where start-up registers the
  // composition root's automation (shortcutAutomation()).
  explicit ApplicationBus(QDBusConnection bus,
                          AutomationDependency automation =
                              AutomationDependency(std::make_shared<ShortcutDependencyManager>()));
  // Gives the name back and withdraws the objects; the shortcut calls still
  // running are stopped and waited for.
  ~ApplicationBus();
  ApplicationBus(const ApplicationBus&) = delete;
  ApplicationBus& operator=(const ApplicationBus&) = delete;

  ApplicationBusName::Claim claim() const { return claim_; }
  // Tells listeners on the bus that the presets the shortcut actions offer
  // may have changed (signal PresetsChanged of the shortcuts' interface).
  // Any thread; nothing without the name.
  void notifyPresetsChanged() const;
  ShortcutsDBusAdaptor& shortcuts() { return *shortcuts_; }
  // Where the shortcut actions find keyboard automation once the
  // composition root has registered it.
  ShortcutDependencyManager& shortcutAutomation() { return *shortcutAutomation_.manager(); }
  ApplicationDBusAdaptor& application() { return *application_; }
  const QDBusConnection& connection() const { return bus_; }

 private:
  void withdraw();

  QDBusConnection bus_;
  AutomationDependency shortcutAutomation_;
  std::unique_ptr<ShortcutsDBusAdaptor> shortcuts_;
  std::unique_ptr<ApplicationDBusAdaptor> application_;
  ApplicationBusName::Claim claim_ = ApplicationBusName::Claim::failed;
};

}  // namespace orvane
