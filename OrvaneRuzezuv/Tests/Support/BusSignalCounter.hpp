#pragma once

#include <QObject>

namespace orvane::testing {

// Counts the bus signals it is connected to (QDBusConnection::connect with
// SLOT(received())).
class BusSignalCounter : public QObject {
  Q_OBJECT

 public:
  int count = 0;

 public Q_SLOTS:
  void received() { ++count; }
};

}  // namespace orvane::testing
