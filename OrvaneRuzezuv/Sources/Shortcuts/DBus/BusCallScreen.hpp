#pragma once

#include <QString>

namespace orvane {

// Refuses the calls to the application's objects that are too large for the
// gate (BusCallGate) before the toolkit unpacks them. The toolkit unpacks
// every message on its bus thread, before any object sees it, and makes a
// string of every text of a list of texts (`as`): a list of millions of
// one-letter texts costs seconds and half a GiB there, and seconds more on
// the main thread to free, however soon the gate refuses it. The screen
// sits in front of the toolkit's own handler of each connection: it counts
// the arguments of a call to a guarded object as libdbus holds them,
// unpacking nothing and only until the count passes the gate's bound, and
// answers Error.TooLarge, as the gate does, on the bus thread.
//
// It counts what BusArgumentSize counts but the signatures of containers,
// so never more: whatever it refuses, the gate would have refused, and the
// gate decides every call it lets through.
//
// In front of the toolkit because this program defines libdbus's function
// that adds a connection's handler (dbus_connection_add_filter), which the
// toolkit calls by name for every connection it opens: the executable's
// definition comes first, and hands every handler added over to libdbus's
// own behind the screen.
class BusCallScreen {
 public:
  // Screens the calls to `objectPath` on every connection of the process,
  // from now on. Any thread.
  static void guard(const QString& objectPath);
};

}  // namespace orvane
