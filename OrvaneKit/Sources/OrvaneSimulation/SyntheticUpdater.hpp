#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "OrvaneCore/Domain/KeyboardModel.hpp"

namespace orvane {

// Builds, in memory, an updater package in the shape of the maker's Windows
// updaters: "MZ", zero padding, and one .NET resources stream holding
// "param_128K" (the update parameters as text) and "code_2M" (a header and a
// synthetic Telink image). The official-firmware reader and the simulated
// keyboard accept it exactly like a downloaded package.
namespace SyntheticUpdater {

// Where the version code sits inside a synthetic Telink image.
inline constexpr std::size_t versionOffset = 38;
// The image size every package uses.
inline constexpr std::size_t imageSize = 6000;

using Bytes = std::vector<std::uint8_t>;
// One named byte-array resource of a resources stream.
using Resource = std::pair<std::string, Bytes>;

// The package for the model's vendor and product ID and its update interface
// (the standard one when the model names none), carrying the image of
// telinkImage(version, imageSize). Throws std::invalid_argument for a report ID
// above 99, which the two-digit parameter field cannot hold.
Bytes package(const KeyboardModel& model, std::uint16_t version);

// A Telink image of `size` bytes: the fill (version + 131·i) mod 256, the
// length at 24, "KNLT" at 32, the version at 38 and the CRC-32 (JAMCRC) of
// everything before the last four bytes in those bytes. `size` must be at
// least 40 and fit 32 bits, else std::invalid_argument.
Bytes telinkImage(std::uint16_t version, std::size_t size);

// The MD5 digest as 32 upper-case hexadecimal digits.
std::string md5(std::span<const std::uint8_t> bytes);

// A .NET resources stream (version 2, no type table, zero name hashes) of the
// resources in order. Throws std::invalid_argument when a size does not fit
// its signed 32-bit field or a name is not ASCII.
Bytes resourcesStream(const std::vector<Resource>& resources);

// The .NET 7-bit encoding of an unsigned length.
Bytes sevenBitEncoded(std::uint32_t value);

}  // namespace SyntheticUpdater

}  // namespace orvane
