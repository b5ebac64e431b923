#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "Shell/Qt/UnreadBusArgument.hpp"
#include "Shortcuts/DBus/BusCallGate.hpp"
#include "Shortcuts/DBus/ShortcutsDBusAdaptor.hpp"

namespace orvane {

// The application itself on the session bus, under the desktop's common
// interface for applications (org.freedesktop.Application at
// /com/orvane/OrvaneRuzezuv): Activate brings the main window forward (what
// a second launch asks of the first), ActivateAction runs the app shortcut
// of a desktop action by name, Open only activates (the application opens
// no files). Only callers of the user running the application are served,
// and nothing waits on the main thread: every call passes a gate
// (BusCallGate), ActivateAction the desktop actions' own
// (ShortcutsDBusAdaptor::runDesktopAction). A call too large for the gates
// is refused before the toolkit unpacks it (BusCallScreen); the gates
// measure the desktop's parameter and platform data still packed
// (UnreadBusArgument). Lives on the main thread.
class ApplicationDBusAdaptor : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  static const QString objectPath;
  static const QString interface;

  // What a second launch found when it asked the holder of the application's
  // bus name to activate.
  enum class Activation {
    activated,           // the running instance brings its main window forward
    notAnswering,        // it holds the name but did not answer in time
    notThisApplication,  // another program holds the name (of another user,
                         // or without the application's interface)
    nobody,              // nobody holds the name (any more)
  };

  // `shortcuts` runs the desktop actions and outlives this adaptor.
  explicit ApplicationDBusAdaptor(
      ShortcutsDBusAdaptor& shortcuts,
      BusCallGate::CallerCheck isAllowedCaller = ShortcutsDBusAdaptor::sameUser(),
      QObject* parent = nullptr);

  // Exports the interface on `bus`; false when the path is taken.
  bool registerObject(QDBusConnection bus);

  // What a second launch does: asks the holder of the application's bus
  // name to activate, waiting at most `timeoutMs` for its answer.
  static Activation activateRunningInstance(QDBusConnection bus, int timeoutMs = 10000);

 Q_SIGNALS:
  // Bring the main window forward.
  void activateRequested();

 public Q_SLOTS:
  void Activate(const orvane::UnreadVariantMap& platformData);
  void Open(const QStringList& uris, const orvane::UnreadVariantMap& platformData);
  void ActivateAction(const QString& name, const orvane::UnreadVariantList& parameter,
                      const orvane::UnreadVariantMap& platformData);

 private:
  ShortcutsDBusAdaptor& shortcuts_;
  BusCallGate* gate_;  // a child
};

}  // namespace orvane
