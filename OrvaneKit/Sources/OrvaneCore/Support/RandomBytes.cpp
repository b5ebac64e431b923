/*
 * Hands out kernel random bytes through a 4096-byte buffer kept per thread. fillRandomBytes
 * reaches the calling thread's Buffer, and Buffer::take first compares the fork generation so that
 * it can discard the buffer after a fork. It then copies from the unread tail and refills through
 * getRandom whenever the buffer runs dry. Bytes are zeroed as they are served, and the whole
 * buffer is wiped when the thread ends.
 */
#include "OrvaneCore/Support/RandomBytes.hpp"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace orvane {

namespace {

// 256 identifiers' worth per system call.
constexpr std::size_t kBlockSize = 4096;

// Counts forks: a child's first draw sees a generation its buffer was not
// filled in, and refills, so that parent and child never share bytes.
std::atomic<std::uint64_t> forkGeneration{0};

void countFork() noexcept { forkGeneration.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t currentGeneration() {
  // The static initializer registers the child handler once per process; if registration fails,
  // registered stays nonzero and every later draw throws again.
  static const int registered = pthread_atfork(nullptr, nullptr, countFork);
  if (registered != 0)
    throw std::system_error(registered, std::generic_category(), "pthread_atfork");
  return forkGeneration.load(std::memory_order_relaxed);
}

void getRandom(std::uint8_t* destination, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // retries until all of size is filled.
    const ssize_t count = ::getrandom(destination + filled, size - filled, 0);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(count);
  }
}

struct Buffer {
  std::array<std::uint8_t, kBlockSize> bytes;
  std::size_t used = kBlockSize;  // empty until first drawn
  std::uint64_t generation = 0;

  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { explicit_bzero(bytes.data(), bytes.size()); }

  void take(std::uint8_t* destination, std::size_t size) {
    const std::uint64_t generationNow = currentGeneration();
    // A mismatch means a fork since the last draw: marking the buffer spent discards bytes that
    // the parent may also hand out.
    if (generation != generationNow) {
      used = kBlockSize;
      generation = generationNow;
    }
    while (size > 0) {
      if (used == kBlockSize) {
        getRandom(bytes.data(), bytes.size());
        used = 0;
      }
      const std::size_t part = std::min(size, kBlockSize - used);
      std::memcpy(destination, bytes.data() + used, part);
      std::memset(bytes.data() + used, 0, part);
      used += part;
      destination += part;
      size -= part;
    }
  }
};

}  // namespace

void fillRandomBytes(std::span<std::uint8_t> bytes) {
  thread_local Buffer buffer;
  buffer.take(bytes.data(), bytes.size());
}

}  // namespace orvane
