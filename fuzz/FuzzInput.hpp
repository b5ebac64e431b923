#pragma once

// Shared helpers for the libFuzzer targets: splitting one input into the
// pieces a parser takes, and running a parser whose documented failure is an
// exception.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvane::fuzz {

// Reads the input front to back; past the end every read yields zero, so a
// target never needs to check the length itself.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  std::uint8_t byte() {
    if (bytes_.empty()) return 0;
    std::uint8_t value = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return value;
  }

  std::uint16_t word() {
    std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
  }

  // Takes up to `count` bytes.
  std::span<const std::uint8_t> take(std::size_t count) {
    count = count < bytes_.size() ? count : bytes_.size();
    auto taken = bytes_.first(count);
    bytes_ = bytes_.subspan(count);
    return taken;
  }

  std::span<const std::uint8_t> rest() {
    auto taken = bytes_;
    bytes_ = {};
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

inline std::string_view text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Runs a parser and swallows the exceptions it throws for bad input: a
// rejected input is a success here; the sanitizers and explicit checks catch
// the faults.
template <class F>
void expectNoCrash(F&& parse) {
  try {
    parse();
  } catch (...) {
  }
}

}  // namespace orvane::fuzz
