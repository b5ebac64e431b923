/*
 * Reads and writes whole files in binary mode through standard streams, builds the byte-vector
 * forms on the string forms, and reads permission bits with lstat.
 */
#include "OrvaneTestSupport/FileContents.hpp"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace orvane::testing {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields no characters, so a missing file reads as empty.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  const std::string contents = readFile(path);
  return std::vector<std::uint8_t>(contents.begin(), contents.end());
}

void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

unsigned fileMode(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  // Masking with 07777 drops the file-type bits: an st_mode of 0100644 gives 0644.
  return info.st_mode & 07777;
}

}  // namespace orvane::testing
