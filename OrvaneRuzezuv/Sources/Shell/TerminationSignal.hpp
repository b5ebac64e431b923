#pragma once

#include <vector>

namespace orvane {

// The signals that ask a program to end (SIGTERM from the session or `kill`,
// SIGINT from Ctrl-C in the terminal that started it, SIGHUP when that
// terminal closes or the session scope is stopped) turned into readable
// bytes (a self-pipe), so that the main loop takes each as an ordinary event
// and ends the application the orderly way (waiting for a firmware write,
// removing the control socket) instead of the signal killing it.
//
// A handler rather than a blocked signal read with signalfd: a blocked mask
// would be inherited by every thread and by the programs the application
// starts (pkexec, the tool), while a handler goes back to the default in a
// program after exec.
namespace TerminationSignal {

// The signals watched: SIGTERM always; SIGINT and SIGHUP unless the process
// was started with them ignored (`nohup`, a background job of a script),
// which keeps that choice of whoever started it.
std::vector<int> watched();

// Installs the handler once per process and returns the pipe's reading end
// (non-blocking, close-on-exec); later calls return the same descriptor.
// Call it first thing in main, before any thread exists, so that no thread
// ever runs with the default disposition. Throws std::system_error when no
// pipe can be made.
int install();

// Reads what the handler wrote and returns the signals that arrived since
// the last call, in order (empty when none did). Never blocks.
std::vector<int> drain();

// "SIGTERM", "SIGINT", "SIGHUP"; "signal" for any other.
const char* name(int signal);

}  // namespace TerminationSignal

}  // namespace orvane
