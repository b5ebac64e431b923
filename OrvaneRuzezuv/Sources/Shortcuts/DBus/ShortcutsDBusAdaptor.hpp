#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "OrvaneCore/Concurrency/OwnedThreads.hpp"
#include "Shortcuts/DBus/BusCallGate.hpp"
#include "Shortcuts/DBus/KeyboardSessionLane.hpp"
#include "Shortcuts/ShortcutCommands.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// The shortcut actions on the session bus (interface
// com.orvane.OrvaneRuzezuv.Shortcuts at /com/orvane/OrvaneRuzezuv/Shortcuts):
// one method per action taking the options' raw values, keyboard identifiers
// and preset UUIDs as strings (an empty string leaves an optional parameter
// empty), answering the action's dialog text and its structured value;
// methods that list the keyboards, the presets, the option tables, the
// actions and the app shortcuts; and RunAppShortcut, which desktop actions
// reach through `OrvaneRuzezuv --action`.
//
// Failures are D-Bus errors whose message is the user's text (what it
// quotes of the call's input stripped and shortened): InvalidArgs for a text
// that names nothing, Error.NeedsValue for an empty custom colour,
// Error.Failed for every refusal or failure of keyboard automation,
// Error.Cancelled when the application stops the call; and the gate's
// refusals (BusCallGate): Error.TooLarge for arguments larger than any
// action takes, LimitsExceeded beyond kMaxRunningCalls calls in progress,
// AccessDenied for a caller of another user. LimitsExceeded also answers a
// call whose turn at the keyboard would come too late for its caller to hear
// the answer (KeyboardSessionLane): at once, or at its turn when the runs
// ahead took longer than expected; such a call never runs.
//
// Only callers of the user running the application are served: the bus
// tells the caller's user ID, which the caller check compares with ours.
// Nothing here waits on the main thread: the caller's user is asked of the
// bus asynchronously, the work runs off the main thread (replies are
// delayed and sent from the main thread), at most kMaxRunningCalls calls in
// progress, the desktop actions of the application's interface behind a
// gate of their own. The calls that may open a session of a keyboard (the
// actions and RunAppShortcut) and the desktop actions take their turns in
// one lane (KeyboardSessionLane), one session at a time, so that the tool
// and the windows wait behind at most one of the bus's; the listings run at
// once. The destructor stops and joins the calls still running. Lives on
// the main thread.
class ShortcutsDBusAdaptor : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.orvane.OrvaneRuzezuv.Shortcuts")

 public:
  // Whether a caller with that user ID is served.
  using CallerCheck = BusCallGate::CallerCheck;
  // Serves callers whose user ID is getuid().
  static CallerCheck sameUser();

  static constexpr int kMaxRunningCalls = BusCallGate::kMaxCallsInProgress;
  // The most characters of its own that an error text carries.
  static constexpr std::size_t kMaxErrorCharacters = 1024;

  // `now` is the clock by which the keyboard's lane times its runs.
  explicit ShortcutsDBusAdaptor(AutomationDependency automation,
                                CallerCheck isAllowedCaller = sameUser(),
                                KeyboardSessionLane::Now now = &KeyboardSessionLane::Clock::now,
                                QObject* parent = nullptr);
  ~ShortcutsDBusAdaptor() override;

  // Exports the interface at its object path on `bus`; false when the path
  // is taken. Claiming the application's bus name is the shell's
  // (ApplicationBusName), after this, so that the name never appears without
  // the object.
  bool registerObject(QDBusConnection bus);

  // Runs an app shortcut that needs no value off the main thread and reports
  // it with appShortcutFinished: what the first instance does for its own
  // `--action`.
  void runAppShortcut(const QString& name);
  // A desktop action asked for over the bus (ActivateAction of the
  // application's interface; `call` is that call, its reply delayed): passes
  // the desktop actions' gate, which keeps at most kMaxRunningCalls of them
  // in progress, apart from the calls of this interface; joins the lane,
  // and is answered once the run it joined has started (or with its
  // refusal: InvalidArgs for a name that runs no shortcut without values,
  // LimitsExceeded when the run would not start before its caller stops
  // waiting);
  // each run is reported with appShortcutFinished.
  void runDesktopAction(const QDBusMessage& call, const QDBusConnection& bus, const QString& name);
  // Calls of this interface admitted and not yet answered or finished.
  int callsInProgress() const { return gate_->inProgress(); }

 Q_SIGNALS:
  // An app shortcut ran, through RunAppShortcut or runAppShortcut(): its
  // name, whether it succeeded, and its dialog or the failure's message, for
  // the shell to show (a desktop action has no window of its own).
  void appShortcutFinished(const QString& name, bool succeeded, const QString& text);
  // The presets the actions offer may have changed: the bus signal as the
  // interface describes it. The shell sends it itself, from any thread
  // (ApplicationBus::notifyPresetsChanged); it is never emitted here.
  Q_SCRIPTABLE void PresetsChanged();

  // The bus interface. Each answer is sent later; the value returned here is
  // not used.
 public Q_SLOTS:
  QString GetKeyboardStatus(const QString& keyboard, QVariantMap& status);
  QString GetBattery(const QString& keyboard, int& percent);
  QString SwitchProfile(const QString& profile, const QString& keyboard);
  QString SetLightingEffect(const QString& effect, const QString& profile, const QString& keyboard);
  QString SetBrightness(const QString& brightness, const QString& profile, const QString& keyboard);
  QString TurnOffBacklight(const QString& profile, const QString& keyboard);
  QString SetLightingSpeed(const QString& speed, const QString& profile, const QString& keyboard);
  QString SetLightingColor(const QString& color, const QString& hex, const QString& profile,
                           const QString& keyboard);
  QString SetSleepTimers(const QString& sleepSeconds, const QString& deepSleepMinutes,
                         const QString& profile, const QString& keyboard);
  QString ApplyPreset(const QString& preset, const QString& profile, const QString& keyboard);

  QList<QVariantMap> Keyboards();
  QList<QVariantMap> KeyboardsWithIdentifiers(const QStringList& identifiers);
  QList<QVariantMap> Presets();
  QList<QVariantMap> PresetsWithIdentifiers(const QStringList& identifiers);
  QList<QVariantMap> SearchPresets(const QString& text);
  QList<QVariantMap> OptionTables();
  QList<QVariantMap> Actions();
  QList<QVariantMap> AppShortcuts();
  QString RunAppShortcut(const QString& name);

 private:
  // The reply arguments of one call, computed off the main thread.
  using Work = std::function<QVariantList(const ShortcutCommands&)>;

  // How one piece of work ended: its reply arguments, or the bus error its
  // failure maps to.
  struct Outcome {
    QVariantList values;
    QString errorName;  // empty on success
    QString errorMessage;
  };
  using Deliver = std::function<void(const Outcome&)>;

  // Whether a call's work may open a session of a keyboard.
  enum class Session { none, keyboard };

  // Passes the current call through the gate, and for a keyboard's session
  // then through the lane, then answers it from a worker thread; `finished`
  // runs on the main thread once the answer is sent.
  void serve(Session session, Work work, Deliver finished = {});
  // Runs the work on a worker thread, then `deliver` on the main thread.
  void start(Work work, Deliver deliver);
  static Outcome outcome(const Work& work, const ShortcutCommands& commands);
  static Work appShortcut(const QString& name);
  // Emits appShortcutFinished with the outcome.
  Deliver reportAppShortcut(const QString& name);

  ShortcutCommands commands_;
  BusCallGate* gate_;         // a child
  BusCallGate* desktopGate_;  // a child
  KeyboardSessionLane lane_;
  // Last, so that it stops and joins the workers before anything else goes.
  std::unique_ptr<OwnedThreads> workers_;
};

}  // namespace orvane
