#pragma once

#include <QDBusConnection>
#include <QString>

namespace orvane {

// What `OrvaneRuzezuv --action <name>` does before anything else: the
// desktop file's actions start the program with the name of an app
// shortcut, and the running instance (the holder of the application's bus
// name) runs it and shows the outcome; this process then only prints the
// outcome and quits.
//
// The shell calls forwardAppShortcut() first. On noRunningInstance it starts
// as usual, claims the bus name (ApplicationBusName::claim), exports
// ShortcutsDBusAdaptor and runs the shortcut itself with
// ShortcutsDBusAdaptor::runAppShortcut() once keyboard automation is
// registered.
struct ForwardedAppShortcut {
  enum class Outcome {
    succeeded,          // `text` is the shortcut's dialog
    failed,             // `text` is the failure's message
    unknownShortcut,    // no shortcut of that name runs without values; `text` says so
    noRunningInstance,  // nobody holds the bus name (or there is no session bus)
  };

  Outcome outcome = Outcome::noRunningInstance;
  QString text;
};

// Checks the name against the app shortcut table (no bus needed), then asks
// the name's holder on `bus` to run it, waiting at most `timeoutMs`. A holder
// that belongs to another user is not asked. Blocking; callable from any
// thread.
ForwardedAppShortcut forwardAppShortcut(const QString& name, QDBusConnection bus,
                                        int timeoutMs = 30000);

}  // namespace orvane
