#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "Shortcuts/DBus/ShortcutsDBusAdaptor.hpp"

namespace orvane {

// The application itself on the session bus, under the desktop's common
// interface for applications (org.freedesktop.Application at
// /com/orvane/OrvaneRuzezuv): Activate brings the main window forward (what
// a second launch asks of the first), ActivateAction runs the app shortcut
// of a desktop action by name, Open only activates (the application opens
// no files). Only callers of the user running the application are served;
// what they ask for is handed on as a signal. Lives on the main thread.
class ApplicationDBusAdaptor : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  static const QString objectPath;
  static const QString interface;

  explicit ApplicationDBusAdaptor(
      ShortcutsDBusAdaptor::CallerCheck isAllowedCaller = ShortcutsDBusAdaptor::sameUser(),
      QObject* parent = nullptr);

  // Exports the interface on `bus`; false when the path is taken.
  bool registerObject(QDBusConnection bus);

  // What a second launch does: asks the holder of the application's bus name
  // to activate. False when nobody holds it, it belongs to another user, or
  // it does not answer within `timeoutMs`.
  static bool activateRunningInstance(QDBusConnection bus, int timeoutMs = 10000);

 Q_SIGNALS:
  // Bring the main window forward.
  void activateRequested();
  // Run the app shortcut of that name (a desktop action's).
  void actionRequested(const QString& name);

 public Q_SLOTS:
  void Activate(const QVariantMap& platformData);
  void Open(const QStringList& uris, const QVariantMap& platformData);
  void ActivateAction(const QString& name, const QVariantList& parameter,
                      const QVariantMap& platformData);

 private:
  bool admitCaller();

  ShortcutsDBusAdaptor::CallerCheck isAllowedCaller_;
};

}  // namespace orvane
