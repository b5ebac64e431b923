#pragma once

#include <sys/types.h>

#include <functional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>

namespace orvane {

// What every bus call of the application's objects passes before it is
// served, without ever blocking the thread the calls arrive on (the main
// thread, which draws the windows):
// - a call whose arguments take more bytes than any action needs is refused
//   (Error.TooLarge), before anything else is asked;
// - a call beyond the bound of calls in progress is refused (LimitsExceeded);
// - a call whose sender runs as a user the check does not accept is refused
//   (AccessDenied).
// The bus tells the sender's user in an answer that arrives later
// (GetConnectionUnixUser, asked asynchronously), never in a call that waits
// for it: the bus's answer may queue behind the very calls it is about. The
// bus never gives a unique name to a second connection, so the answer is
// kept for the sender's next calls.
//
// Main thread only. The answer to an admitted call is the caller's.
class BusCallGate : public QObject {
 public:
  // Whether a caller with that user ID is served.
  using CallerCheck = std::function<bool(uid_t callerUid)>;

  static constexpr int kMaxCallsInProgress = 16;
  // The bytes a call's arguments may take on the bus, all of them together
  // and whatever their types (BusArgumentSize): far more than any
  // identifier, option or preset name, far less than would hold the bus
  // connection's buffers.
  static constexpr qsizetype kMaxArgumentBytes = 64 * 1024;
  // What a call beyond it is told (with Error.TooLarge).
  static QString tooLargeMessage();
  // Senders whose user is kept; the list starts over when it is full.
  static constexpr qsizetype kKnownSenders = 256;

  explicit BusCallGate(CallerCheck isAllowed, QObject* parent = nullptr);

  // Takes `call`, whose reply the caller has delayed: answers it with its
  // refusal, or runs `admitted` on this thread once its sender is known to
  // be served. From here until release() (the gate's own for a refusal) it
  // counts as in progress.
  void admit(const QDBusMessage& call, const QDBusConnection& bus, std::function<void()> admitted);
  // An admitted call has ended.
  void release();
  // Answers an admitted call with the refusal of a call beyond the bound
  // (LimitsExceeded) and releases it: for a call that would be answered
  // after its caller stopped waiting.
  void refuseBusy(const QDBusMessage& call, const QDBusConnection& bus);
  int inProgress() const { return inProgress_; }

  // Readies `bus` for the calls of an object about to be exported on it:
  // keeps the connection reading (keepReading) and refuses the calls too
  // large for the gate before the toolkit unpacks them, at any path, and
  // drops such signals (BusCallScreen). Any thread.
  static void guard(const QDBusConnection& bus);

  // Keeps `bus` reading while the calls it let through wait for the main
  // thread. libdbus stops reading a connection while the messages it has
  // read and not yet freed pass its limit, and starts again from the thread
  // that frees the one that brings them under it; the toolkit's bus
  // connection (Qt 6.4) cannot re-enable its socket notifier from the main
  // thread, where the calls are served and freed, so the connection would
  // never read again. The calls too large for the gate, up to the largest
  // the bus delivers, are freed on the bus's thread as soon as they are read
  // (BusCallScreen) and need no room. The calls the screen lets through are
  // held until the main thread is done with them, and pile up while it is
  // away: libdbus's own limit (63 MiB) holds about a thousand calls of the
  // gate's largest (kMaxArgumentBytes), which one caller sends in moments;
  // the raised one holds more than four thousand. Any thread; once per
  // connection is enough.
  static void keepReading(const QDBusConnection& bus);
  static constexpr long kReceiveLimit = 272L << 20;

 private:
  void decide(const QDBusMessage& call, const QDBusConnection& bus, uid_t caller,
              const std::function<void()>& admitted);
  void refuse(const QDBusMessage& call, const QDBusConnection& bus, const QString& name,
              const QString& message);

  CallerCheck isAllowed_;
  QHash<QString, uid_t> knownSenders_;
  int inProgress_ = 0;
};

}  // namespace orvane
