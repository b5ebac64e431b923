#pragma once

#include <cstdint>
#include <span>

namespace orvane {

// Fills `bytes` from the kernel's cryptographic random generator (getrandom).
// The bytes are drawn a block at a time into a buffer of the calling thread,
// so that most calls make no system call; each byte is handed out once and
// wiped from the buffer as it goes. A forked child never reuses its parent's
// buffer. Any thread; throws std::system_error only when the kernel refuses
// random bytes altogether.
void fillRandomBytes(std::span<std::uint8_t> bytes);

}  // namespace orvane
