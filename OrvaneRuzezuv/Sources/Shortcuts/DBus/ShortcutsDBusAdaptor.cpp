/*
 * Serves the shortcut actions over the session bus. Each slot wraps its action in a Work closure
 * and hands it to serve, which delays the reply and passes the call through gate_ and, for work
 * that may open a keyboard session, through lane_. start then runs the work on a worker from
 * workers_. outcome turns the work's values or exception into an Outcome, which start posts back
 * to the main thread, where the gate is released, the reply or error is sent and the lane may
 * start its next run. Every app shortcut run shares appShortcut and reportAppShortcut, so each one
 * emits appShortcutFinished.
 */
#include "Shortcuts/DBus/ShortcutsDBusAdaptor.hpp"

#include <unistd.h>

#include <exception>
#include <stop_token>
#include <string>
#include <vector>

#include <QDBusError>
#include <QDBusMetaType>
#include <QMetaObject>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Support/PlainText.hpp"
#include "OrvanePresentation/UserFacingError.hpp"
#include "Shortcuts/DBus/ShortcutBusRecords.hpp"
#include "Shortcuts/DBus/ShortcutsBusNames.hpp"
#include "Shortcuts/NeedsValueError.hpp"
#include "Shortcuts/OrvaneShortcuts.hpp"
#include "Shortcuts/ShortcutArgumentError.hpp"

namespace orvane {

namespace {

// QString::toStdString and fromStdString convert through UTF-8, the encoding ShortcutCommands is
// handed and answers in.
std::string utf8(const QString& text) { return text.toStdString(); }
QString text(const std::string& value) { return QString::fromStdString(value); }

// Keeps the identifiers' order; an empty list gives an empty vector.
std::vector<std::string> utf8(const QStringList& texts) {
  std::vector<std::string> result;
  for (const auto& value : texts) result.push_back(utf8(value));
  return result;
}

// The message of a bus error: one line, of a length a caller can show,
// whatever input of the caller's it quotes.
QString errorText(const std::string& message) {
  return text(plainExcerpt(message, ShortcutsDBusAdaptor::kMaxErrorCharacters));
}

}  // namespace

// getuid() is read at each check, so the lambda captures nothing; the caller's user ID is the one
// the bus reports.
ShortcutsDBusAdaptor::CallerCheck ShortcutsDBusAdaptor::sameUser() {
  return [](uid_t callerUid) { return callerUid == ::getuid(); };
}

// Members are built in declaration order, so gate_ copies isAllowedCaller before desktopGate_
// moves it away. Each gate counts its own calls.
ShortcutsDBusAdaptor::ShortcutsDBusAdaptor(AutomationDependency automation,
                                           CallerCheck isAllowedCaller,
                                           KeyboardSessionLane::Now now, QObject* parent)
    : QObject(parent),
      commands_(std::move(automation)),
      gate_(new BusCallGate(isAllowedCaller, this)),
      desktopGate_(new BusCallGate(std::move(isAllowedCaller), this)),
      lane_(
          [this](const QString& name, KeyboardSessionLane::Finished finished) {
            // The lane's run for a desktop action: the app shortcut runs on a worker, is reported
            // through appShortcutFinished, and only then is `finished` called, which lets the lane
            // start its next session.
            start(appShortcut(name), [report = reportAppShortcut(name),
                                      finished = std::move(finished)](const Outcome& result) {
              report(result);
              finished();
            });
          },
          std::move(now)),
      workers_(std::make_unique<OwnedThreads>()) {
  // The lists the interface answers with (aa{sv}), also inside variants.
  qDBusRegisterMetaType<QList<QVariantMap>>();
}

ShortcutsDBusAdaptor::~ShortcutsDBusAdaptor() {
  // Stops the running calls and waits for them, before the object they post
  // their answers to goes away; answers already posted are dropped with it.
  workers_.reset();
}

bool ShortcutsDBusAdaptor::registerObject(QDBusConnection bus) {
  BusCallGate::guard(bus);
  // ExportAllSlots puts every public slot on the bus. ExportScriptableSignals exports only
  // PresetsChanged, the one Q_SCRIPTABLE signal, so appShortcutFinished stays local to the
  // process.
  return bus.registerObject(
      ShortcutsBusNames::objectPath, ShortcutsBusNames::interface, this,
      QDBusConnection::ExportAllSlots | QDBusConnection::ExportScriptableSignals);
}

// MARK: Serving

ShortcutsDBusAdaptor::Outcome ShortcutsDBusAdaptor::outcome(const Work& work,
                                                            const ShortcutCommands& commands) {
  // Handlers are tried from top to bottom, so a more specific error type must stay above the
  // std::exception handler to keep its own bus error. An empty errorName is what marks success for
  // serve and reportAppShortcut.
  try {
    return {work(commands), {}, {}};
  } catch (const ShortcutArgumentError& error) {
    return {{}, QDBusError::errorString(QDBusError::InvalidArgs), errorText(error.message())};
  } catch (const NeedsValueError& error) {
    return {{}, ShortcutsBusNames::needsValueError, errorText(error.dialog())};
  } catch (const CancellationError&) {
    // The cancellation answer is a fixed text; nothing of the exception is quoted.
    return {{}, ShortcutsBusNames::cancelledError, QStringLiteral("操作已取消")};
  } catch (const std::exception& error) {
    return {{}, ShortcutsBusNames::failedError, errorText(userFacingMessage(error))};
  }
}

void ShortcutsDBusAdaptor::start(Work work, Deliver deliver) {
  // commands_ is captured by value, so the worker does not read the member while the main thread
  // goes on.
  workers_->start([this, work = std::move(work), deliver = std::move(deliver),
                   commands = commands_](std::stop_token stop) {
    // The stop token comes from workers_, whose reset in the destructor requests the stop.
    TaskContext::StopScope scope(stop);
    Outcome result = outcome(work, commands);
    // `this` is the context object, so deliver runs on the adaptor's thread, the main thread. If
    // the adaptor is destroyed first, Qt drops the queued call.
    QMetaObject::invokeMethod(
        this, [deliver, result = std::move(result)] { deliver(result); }, Qt::QueuedConnection);
  });
}

void ShortcutsDBusAdaptor::serve(Session session, Work work, Deliver finished) {
  // The slots are the bus interface; a direct call has nobody to answer.
  if (!calledFromDBus()) return;
  // With a delayed reply, Qt does not send the slot's return value; the answer goes out later
  // through bus.send.
  setDelayedReply(true);
  // The message and connection are copied now, because QDBusContext gives them only while the slot
  // is running.
  const QDBusMessage call = message();
  const QDBusConnection bus = connection();
  gate_->admit(call, bus,
               [this, session, call, bus, work = std::move(work), finished = std::move(finished)] {
                 // `ended` is the lane's signal that this session is over. It is empty for
                 // listings, and the `if (ended)` check skips it.
                 auto run = [this, call, bus, work, finished](KeyboardSessionLane::Finished ended) {
                   start(work, [this, call, bus, finished, ended](const Outcome& result) {
                     // The order matters: the gate frees its slot, the caller is answered,
                     // `finished` reports the outcome, and `ended` comes last, so the lane starts
                     // the next session only after this call is fully answered.
                     gate_->release();
                     bus.send(result.errorName.isEmpty()
                                  ? call.createReply(result.values)
                                  : call.createErrorReply(result.errorName, result.errorMessage));
                     if (finished) finished(result);
                     if (ended) ended();
                   });
                 };
                 if (session == Session::keyboard) {
                   // The second callback answers a call whose turn would come too late with the
                   // gate's busy refusal; that call never runs.
                   lane_.queue(std::move(run), [this, call, bus] { gate_->refuseBusy(call, bus); });
                 } else {
                   run({});
                 }
               });
}

// MARK: Actions

QString ShortcutsDBusAdaptor::GetKeyboardStatus(const QString& keyboard, QVariantMap&) {
  // Reply arguments follow the slot's signature: the dialog text as the return value, then the
  // status map for the out parameter. The out parameter itself is never written.
  serve(Session::keyboard, [keyboard](const ShortcutCommands& commands) -> QVariantList {
    const auto result = commands.getKeyboardStatus(utf8(keyboard));
    return {text(result.dialog), ShortcutBusRecords::status(result.value)};
  });
  // The value is ignored, because the reply was delayed.
  return {};
}

QString ShortcutsDBusAdaptor::GetBattery(const QString& keyboard, int&) {
  serve(Session::keyboard, [keyboard](const ShortcutCommands& commands) -> QVariantList {
    const auto result = commands.getBattery(utf8(keyboard));
    // The percentage is narrowed to int to match the bus's `i` out argument; for example, 85 stays
    // 85.
    return {text(result.dialog), static_cast<int>(result.value)};
  });
  return {};
}

QString ShortcutsDBusAdaptor::SwitchProfile(const QString& profile, const QString& keyboard) {
  // [=] copies the QString arguments into the closure, because the work runs after the slot has
  // returned. Empty strings are passed on as they are.
  serve(Session::keyboard, [=](const ShortcutCommands& commands) -> QVariantList {
    return {text(commands.switchProfile(utf8(profile), utf8(keyboard)))};
  });
  return {};
}

QString ShortcutsDBusAdaptor::SetLightingEffect(const QString& effect, const QString& profile,
                                                const QString& keyboard) {
  serve(Session::keyboard, [=](const ShortcutCommands& commands) -> QVariantList {
    return {text(commands.setLightingEffect(utf8(effect), utf8(profile), utf8(keyboard)))};
  });
  return {};
}

QString ShortcutsDBusAdaptor::SetBrightness(const QString& brightness, const QString& profile,
                                            const QString& keyboard) {
  serve(Session::keyboard, [=](const ShortcutCommands& commands) -> QVariantList {
    return {text(commands.setBrightness(utf8(brightness), utf8(profile), utf8(keyboard)))};
  });
  return {};
}

QString ShortcutsDBusAdaptor::TurnOffBacklight(const QString& profile, const QString& keyboard) {
  serve(Session::keyboard, [=](const ShortcutCommands& commands) -> QVariantList {
    return {text(commands.turnOffBacklight(utf8(profile), utf8(keyboard)))};
  });
  return {};
}

QString ShortcutsDBusAdaptor::SetLightingSpeed(const QString& speed, const QString& profile,
                                               const QString& keyboard) {
  serve(Session::keyboard, [=](const ShortcutCommands& commands) -> QVariantList {
    return {text(commands.setLightingSpeed(utf8(speed), utf8(profile), utf8(keyboard)))};
  });
  return {};
}

QString ShortcutsDBusAdaptor::SetLightingColor(const QString& color, const QString& hex,
                                               const QString& profile, const QString& keyboard) {
  serve(Session::keyboard, [=](const ShortcutCommands& commands) -> QVariantList {
    return {text(commands.setLightingColor(utf8(color), utf8(hex), utf8(profile), utf8(keyboard)))};
  });
  return {};
}

QString ShortcutsDBusAdaptor::SetSleepTimers(const QString& sleepSeconds,
                                             const QString& deepSleepMinutes,
                                             const QString& profile, const QString& keyboard) {
  serve(Session::keyboard, [=](const ShortcutCommands& commands) -> QVariantList {
    return {text(commands.setSleepTimers(utf8(sleepSeconds), utf8(deepSleepMinutes), utf8(profile),
                                         utf8(keyboard)))};
  });
  return {};
}

QString ShortcutsDBusAdaptor::ApplyPreset(const QString& preset, const QString& profile,
                                          const QString& keyboard) {
  serve(Session::keyboard, [=](const ShortcutCommands& commands) -> QVariantList {
    return {text(commands.applyPreset(utf8(preset), utf8(profile), utf8(keyboard)))};
  });
  return {};
}

// MARK: Listings

QList<QVariantMap> ShortcutsDBusAdaptor::Keyboards() {
  // Listings use Session::none, so they skip the lane and run at once. The single reply value is a
  // QList<QVariantMap>, the type registered in the constructor.
  serve(Session::none, [](const ShortcutCommands& commands) -> QVariantList {
    return {QVariant::fromValue(
        ShortcutBusRecords::list(commands.keyboards(), ShortcutBusRecords::keyboard))};
  });
  return {};
}

QList<QVariantMap> ShortcutsDBusAdaptor::KeyboardsWithIdentifiers(const QStringList& identifiers) {
  serve(Session::none, [identifiers](const ShortcutCommands& commands) -> QVariantList {
    return {QVariant::fromValue(ShortcutBusRecords::list(commands.keyboards(utf8(identifiers)),
                                                         ShortcutBusRecords::keyboard))};
  });
  return {};
}

QList<QVariantMap> ShortcutsDBusAdaptor::Presets() {
  serve(Session::none, [](const ShortcutCommands& commands) -> QVariantList {
    return {QVariant::fromValue(
        ShortcutBusRecords::list(commands.presets(), ShortcutBusRecords::preset))};
  });
  return {};
}

QList<QVariantMap> ShortcutsDBusAdaptor::PresetsWithIdentifiers(const QStringList& identifiers) {
  serve(Session::none, [identifiers](const ShortcutCommands& commands) -> QVariantList {
    return {QVariant::fromValue(
        ShortcutBusRecords::list(commands.presets(utf8(identifiers)), ShortcutBusRecords::preset))};
  });
  return {};
}

QList<QVariantMap> ShortcutsDBusAdaptor::SearchPresets(const QString& search) {
  serve(Session::none, [search](const ShortcutCommands& commands) -> QVariantList {
    return {QVariant::fromValue(ShortcutBusRecords::list(commands.searchPresets(utf8(search)),
                                                         ShortcutBusRecords::preset))};
  });
  return {};
}

QList<QVariantMap> ShortcutsDBusAdaptor::OptionTables() {
  // The option tables do not depend on the keyboards, so the commands go unused.
  serve(Session::none, [](const ShortcutCommands&) -> QVariantList {
    return {QVariant::fromValue(ShortcutBusRecords::optionTables())};
  });
  return {};
}

QList<QVariantMap> ShortcutsDBusAdaptor::Actions() {
  serve(Session::none, [](const ShortcutCommands&) -> QVariantList {
    return {QVariant::fromValue(ShortcutBusRecords::actions())};
  });
  return {};
}

QList<QVariantMap> ShortcutsDBusAdaptor::AppShortcuts() {
  serve(Session::none, [](const ShortcutCommands&) -> QVariantList {
    return {QVariant::fromValue(ShortcutBusRecords::appShortcuts())};
  });
  return {};
}

// MARK: App shortcuts

ShortcutsDBusAdaptor::Work ShortcutsDBusAdaptor::appShortcut(const QString& name) {
  // The one Work for app shortcuts, shared by the bus call, the first instance's own `--action`
  // and the lane's desktop runs.
  return [name](const ShortcutCommands& commands) -> QVariantList {
    return {text(commands.runAppShortcut(utf8(name)))};
  };
}

ShortcutsDBusAdaptor::Deliver ShortcutsDBusAdaptor::reportAppShortcut(const QString& name) {
  return [this, name](const Outcome& result) {
    // On success, the text is the first reply value, the dialog; on failure, it is the bus error's
    // message.
    const bool succeeded = result.errorName.isEmpty();
    Q_EMIT appShortcutFinished(name, succeeded,
                               succeeded ? result.values.value(0).toString() : result.errorMessage);
  };
}

QString ShortcutsDBusAdaptor::RunAppShortcut(const QString& name) {
  // A bus call is both answered to its caller and reported through the signal.
  serve(Session::keyboard, appShortcut(name), reportAppShortcut(name));
  return {};
}

void ShortcutsDBusAdaptor::runAppShortcut(const QString& name) {
  // This path passes through neither gate nor lane: no bus call waits for an answer, so it runs on
  // a worker at once.
  start(appShortcut(name), reportAppShortcut(name));
}

void ShortcutsDBusAdaptor::runDesktopAction(const QDBusMessage& call, const QDBusConnection& bus,
                                            const QString& name) {
  desktopGate_->admit(call, bus, [this, call, bus, name] {
    try {
      // The name is checked before joining the lane, so a name that cannot run without values is
      // refused with InvalidArgs and never takes a turn.
      OrvaneShortcuts::runnable(utf8(name));
    } catch (const ShortcutArgumentError& error) {
      // Every path that answers here first releases the desktop gate, so its count of calls in
      // progress goes back down.
      desktopGate_->release();
      bus.send(call.createErrorReply(QDBusError::InvalidArgs, errorText(error.message())));
      return;
    }
    // The desktop asks and goes; the outcome is the shell's to show.
    lane_.ask(name, [this, call, bus](bool started) {
      if (!started) {
        desktopGate_->refuseBusy(call, bus);
        return;
      }
      // The reply is empty and is sent as soon as the run starts. The run's outcome arrives later
      // through the lane's run as appShortcutFinished.
      desktopGate_->release();
      bus.send(call.createReply());
    });
  });
}

}  // namespace orvane

#include "moc_ShortcutsDBusAdaptor.cpp"
