// Bytes on the control socket: split into lines, each decoded as a request
// (the application's side) and as a response (the tool's side).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.hpp"
#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControl/ControlRequest.hpp"
#include "OrvaneControl/ControlResponse.hpp"
#include "OrvaneControl/LineBuffer.hpp"

using namespace orvane;

namespace {

template <class T>
void decode(const std::string& line) {
  T value;
  try {
    value = ControlCoding::decode<T>(line);
  } catch (const ControlCodingError&) {
    return;
  }
  std::string encoded = ControlCoding::encode(value);
  encoded.pop_back();
  if (!(ControlCoding::decode<T>(encoded) == value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  // A small limit lets the fuzzer reach the too-long path cheaply.
  LineBuffer buffer(input.byte() % 2 ? 64 : 4096);
  while (true) {
    const auto chunk = input.take(input.byte() % 64 + 1);
    if (chunk.empty()) break;
    for (const auto& line : buffer.append(fuzz::text(chunk)).lines) {
      if (line.empty() || line.find('\n') != std::string::npos ||
          line.size() > static_cast<std::size_t>(buffer.limit()))
        std::abort();
      (void)ControlCoding::requestID(line);
      decode<ControlRequest>(line);
      decode<ControlResponse>(line);
    }
  }
  return 0;
}
