#pragma once

namespace orvane {

// SIGTERM turned into a readable byte (a self-pipe), so that the main loop
// takes it as an ordinary event and ends the application the orderly way
// instead of the signal killing it.
//
// A handler rather than a blocked signal read with signalfd: a blocked mask
// would be inherited by every thread and by the programs the application
// starts (pkexec, the tool), while a handler goes back to the default in a
// program after exec.
namespace TerminationSignal {

// Installs the handler once per process and returns the pipe's reading end
// (non-blocking, close-on-exec); later calls return the same descriptor.
// Call it first thing in main, before any thread exists, so that no thread
// ever runs with the default disposition. Throws std::system_error when no
// pipe can be made.
int install();

// Reads what the handler wrote and returns how many signals arrived since
// the last call (0 when none did). Never blocks.
int drain();

}  // namespace TerminationSignal

}  // namespace orvane
