#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "OrvaneCore/Support/RandomBytes.hpp"

namespace orvane::random_bytes_tests {

namespace {

using Chunk = std::array<std::uint8_t, 16>;

Chunk draw() {
  Chunk chunk{};
  fillRandomBytes(chunk);
  return chunk;
}

bool allZero(const Chunk& chunk) {
  return std::all_of(chunk.begin(), chunk.end(), [](std::uint8_t byte) { return byte == 0; });
}

}  // namespace

TEST(RandomBytes, DrawsOfAnySizeNeverRepeatAcrossTheBuffersBlocks) {
  // One draw larger than a block, then small ones through several refills:
  // every byte is handed out once, and none is a wiped (zero) one.
  std::vector<std::uint8_t> large(10'000);
  fillRandomBytes(large);
  std::set<Chunk> seen;
  for (std::size_t offset = 0; offset + 16 <= large.size(); offset += 16) {
    Chunk chunk;
    std::copy_n(large.begin() + static_cast<std::ptrdiff_t>(offset), 16, chunk.begin());
    EXPECT_TRUE(seen.insert(chunk).second);
  }
  for (int index = 0; index < 1000; ++index) {
    const Chunk chunk = draw();
    EXPECT_FALSE(allZero(chunk));
    EXPECT_TRUE(seen.insert(chunk).second) << "draw " << index;
  }
  fillRandomBytes({});  // nothing asked, nothing drawn
}

TEST(RandomBytes, AForkedChildDoesNotReuseItsParentsBuffer) {
  draw();  // the buffer holds bytes the parent has not handed out yet
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const Chunk chunk = draw();
    const bool written =
        ::write(pipeEnds[1], chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  Chunk fromChild{};
  const ssize_t received = ::read(pipeEnds[0], fromChild.data(), fromChild.size());
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(received, static_cast<ssize_t>(fromChild.size()));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(draw(), fromChild);
}

}  // namespace orvane::random_bytes_tests
