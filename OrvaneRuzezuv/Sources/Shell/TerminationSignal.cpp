/*
 * A self-pipe: install() makes a non-blocking, close-on-exec pipe once and points every watched
 * signal at a handler that writes the signal's number as one byte into the writing end. drain()
 * reads those bytes back from the reading end as signal numbers for the main loop. Both ends are
 * atomics, so the handler reads them without a lock.
 */
#include "Shell/TerminationSignal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

namespace orvane::TerminationSignal {
namespace {

// Stays -1 until install() stores the pipe, so drain() returns an empty list before that.
std::atomic<int> readEnd{-1};
std::atomic<int> writeEnd{-1};

extern "C" void onTerminationSignal(int signal) {
  // The handler's write can change errno; restoring it keeps the interrupted code's errno intact.
  const int saved = errno;
  // Every watched signal number fits a byte.
  const char byte = static_cast<char>(signal);
  // A full pipe already holds a wake-up; the byte is not needed.
  [[maybe_unused]] const auto written = ::write(writeEnd.load(), &byte, 1);
  errno = saved;
}

bool startedIgnored(int signal) {
  struct sigaction current = {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

std::vector<int> watched() {
  std::vector<int> signals{SIGTERM};
  for (const int optional : {SIGINT, SIGHUP}) {
    if (!startedIgnored(optional)) signals.push_back(optional);
  }
  return signals;
}

int install() {
  static std::once_flag once;
  std::call_once(once, [] {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
      throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    struct sigaction action = {};
    action.sa_handler = &onTerminationSignal;
    // SA_RESTART makes calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : watched()) ::sigaction(signal, &action, nullptr);
  });
  return readEnd.load();
}

std::vector<int> drain() {
  std::vector<int> signals;
  const int fd = readEnd.load();
  if (fd < 0) return signals;
  char buffer[64];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      // Read as unsigned so that each byte gives back its signal number and never a negative
      // value.
      for (ssize_t i = 0; i < got; ++i) signals.push_back(static_cast<unsigned char>(buffer[i]));
      continue;
    }
    // Only EINTR retries. End of data or EAGAIN from the empty non-blocking pipe ends the read:
    // three bytes, then EAGAIN, gives three signals.
    if (got < 0 && errno == EINTR) continue;
    return signals;
  }
}

const char* name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal";
  }
}

}  // namespace orvane::TerminationSignal
