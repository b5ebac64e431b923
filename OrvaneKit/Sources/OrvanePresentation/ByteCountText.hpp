#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// A byte count as the program writes a size for a person: exact in 字节 below
// a thousand, otherwise in decimal multiples (1 千字节 is 1,000 bytes) with two
// decimals and the Chinese unit ("361 字节", "3.29 千字节", "1.23 兆字节"),
// whatever the system's locale: every text of the program is Chinese.
std::string byteCountText(std::int64_t bytes);

}  // namespace orvane
