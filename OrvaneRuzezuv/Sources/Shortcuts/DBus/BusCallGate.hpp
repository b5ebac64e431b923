#pragma once

#include <sys/types.h>

#include <functional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace orvane {

// What every bus call of the application's objects passes before it is
// served, without ever blocking the thread the calls arrive on (the main
// thread, which draws the windows):
// - a call whose text arguments are longer than any action needs is refused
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
  // The text a call may carry, all its string arguments together: far more
  // than any identifier, option or preset name, far less than would hold the
  // bus connection's buffers.
  static constexpr qsizetype kMaxArgumentCharacters = 64 * 1024;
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
  int inProgress() const { return inProgress_; }

  // The characters of the text arguments of a call, in lists too.
  static qsizetype argumentCharacters(const QVariantList& arguments);

  // Keeps `bus` reading however much the callers send at once. libdbus
  // stops reading a connection while the messages it has read and not yet
  // freed pass its limit (63 MiB by default: a few large calls), and starts
  // again from the thread that frees the last of them; the toolkit's bus
  // connection (Qt 6.4) cannot re-enable its socket notifier from the main
  // thread, where the calls are served and freed, so the connection would
  // never read again. The limit is raised far past what the gate lets
  // through; large calls are refused as they come, so the messages never
  // pile up towards it. Any thread; once per connection is enough.
  static void keepReading(const QDBusConnection& bus);
  static constexpr long kReceiveLimit = 1L << 30;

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
