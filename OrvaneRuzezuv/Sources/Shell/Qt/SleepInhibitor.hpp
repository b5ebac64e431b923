#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace orvane {

// Keeps the computer from sleeping or shutting down while a firmware write
// runs, through logind's inhibitor lock ("sleep:shutdown", mode "block"):
// logind holds off sleep and shutdown as long as the descriptor it hands
// out is open. Where no system bus or logind answers, nothing is held and
// nothing fails.
//
// Main thread only. The call is asynchronous; a lock that arrives after it
// is no longer wanted is closed at once.
class SleepInhibitor : public QObject {
  Q_OBJECT

 public:
  // Reaches logind on `bus`; none: the system bus, connected on first use.
  explicit SleepInhibitor(std::optional<QDBusConnection> bus = std::nullopt,
                          QObject* parent = nullptr);

  void setHeld(bool held);
  // Whether logind's lock is held now.
  bool isHeld() const { return lock_.isValid(); }
  // Whether logind has yet to answer a request.
  bool isRequesting() const { return pending_; }

 Q_SIGNALS:
  // The lock was taken or given back.
  void heldChanged(bool held);

 private:
  void request();

  std::optional<QDBusConnection> bus_;
  bool wanted_ = false;
  bool pending_ = false;
  QDBusUnixFileDescriptor lock_;
};

}  // namespace orvane
