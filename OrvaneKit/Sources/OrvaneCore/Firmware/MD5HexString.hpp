#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orvane {

// The MD5 digest of `bytes` as 32 upper-case hexadecimal digits: the one text
// form in which updater packages are compared with catalog digests.
std::string md5HexString(std::span<const std::uint8_t> bytes);

}  // namespace orvane
