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

std::atomic<int> readEnd{-1};
std::atomic<int> writeEnd{-1};

extern "C" void onTerminationSignal(int) {
  const int saved = errno;
  const char byte = 'T';
  // A full pipe already holds a wake-up; the byte is not needed.
  [[maybe_unused]] const auto written = ::write(writeEnd.load(), &byte, 1);
  errno = saved;
}

}  // namespace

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
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
  });
  return readEnd.load();
}

int drain() {
  const int fd = readEnd.load();
  if (fd < 0) return 0;
  int count = 0;
  char buffer[64];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      count += static_cast<int>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return count;
  }
}

}  // namespace orvane::TerminationSignal
