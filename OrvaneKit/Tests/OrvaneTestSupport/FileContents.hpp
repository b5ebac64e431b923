#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

// The whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file's content (creating it with the process's umask).
void writeFile(const std::filesystem::path& path, std::string_view contents);
// The same for bytes.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// The permission bits of the file itself (a link is not followed); 0 when it
// does not exist.
unsigned fileMode(const std::filesystem::path& path);

}  // namespace orvane::testing
