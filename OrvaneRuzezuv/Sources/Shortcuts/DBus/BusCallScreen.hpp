#pragma once

namespace orvane {

// Refuses the calls and drops the signals that are too large for the gate
// (BusCallGate) before the toolkit unpacks them. The toolkit unpacks every
// message on its bus thread, before it looks for an object or a receiver,
// and makes a string of every text of a list of texts (`as`): a list of
// millions of one-letter texts costs seconds and half a GiB there, whatever
// its path or member, and whoever the message is for. The screen sits in
// front of the toolkit's own handler of each connection: it counts the
// arguments of every method call and every signal as libdbus holds them,
// unpacking nothing and only until the count passes the gate's bound, and
// answers a call Error.TooLarge, as the gate does, on the bus thread; a
// signal, or a call that wants no answer, it drops. Replies and errors are
// the answers to the program's own calls, not a caller's arguments, and pass.
//
// It counts what BusArgumentSize counts but the signatures of containers,
// so never more: whatever it refuses, the gate would have refused, and the
// gate decides every call it lets through.
//
// In front of the toolkit because this program defines libdbus's functions
// that add and remove a connection's handler (dbus_connection_add_filter,
// dbus_connection_remove_filter), which the toolkit calls by name: the
// executable's definitions come first. A handler that is a function of the
// toolkit's library is handed over to libdbus's own behind the screen, and
// its removal removes it from there; every other library's handler goes to
// libdbus as it is, so that libdbus finds it again by its function and data
// when that library removes it (libdbus aborts the program on a removal of
// a handler it does not know).
class BusCallScreen {
 public:
  // Screens the messages of every connection of the toolkit, from now on.
  // Any thread.
  static void start();
};

}  // namespace orvane
