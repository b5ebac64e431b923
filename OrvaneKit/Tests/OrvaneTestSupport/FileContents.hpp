#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::testing {

// The whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file's content (creating it with the process's umask).
void writeFile(const std::filesystem::path& path, std::string_view contents);
// The permission bits of the file itself (a link is not followed); 0 when it
// does not exist.
unsigned fileMode(const std::filesystem::path& path);

}  // namespace orvane::testing
