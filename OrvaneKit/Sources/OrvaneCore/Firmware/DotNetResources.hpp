#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace orvane {

// Reads the byte-array resources of the .NET resources streams (magic
// 0xBEEFCACE, version 2) embedded anywhere in a buffer, typically a Windows
// updater executable, without understanding the executable itself.
//
// The buffer comes from outside (downloaded or imported), so every length,
// count and offset is checked against the buffer before use; a stream that
// cannot be read is skipped.
namespace DotNetResources {

using Resources = std::map<std::string, std::vector<std::uint8_t>>;

// What was wrong with one stream, in English. Never leaves resources().
struct ParseError : std::exception {
  explicit ParseError(std::string text) : description(std::move(text)) {}
  std::string description;
  const char* what() const noexcept override { return description.c_str(); }
};

// Every byte-array resource (type code 32) of every readable stream, by name
// (UTF-8). When several streams define a name, the first one in the buffer
// wins. Never fails.
Resources resources(std::span<const std::uint8_t> buffer);

// Reads the one stream whose magic starts at `start`. Throws ParseError when
// the stream cannot be read; resources() relies on it and drops the error.
Resources readStream(std::span<const std::uint8_t> buffer, std::size_t start);

}  // namespace DotNetResources

}  // namespace orvane
