#pragma once

// What the export tests read archives with: Python's zipfile reader, and a
// reader of the central directory for the archives the tests write.

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane::testing {

// Python's zipfile checks every CRC and size (testzip) and lists the entries,
// one per line as "name<TAB>size"; a damaged archive exits non-zero. The
// listing and the reader's complaints, and its exit status.
inline std::pair<std::string, int> pythonZipListing(const std::filesystem::path& archive) {
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "bad = z.testzip()\n"
      "if bad is not None:\n"
      "    sys.exit('bad entry ' + bad)\n"
      "for i in z.infolist():\n"
      "    assert i.compress_type == zipfile.ZIP_STORED\n"
      "    print(i.filename + '\\t' + str(i.file_size))\n";
  const ProgramRun run = runProgram({"python3", "-c", script, archive.string()});
  return {run.output + run.error, run.status};
}

// The entries of a stored ZIP archive by name, read through its central
// directory (enough for the archives the tests write themselves).
inline std::map<std::string, std::string> storedZipEntries(const std::filesystem::path& archive) {
  const std::string bytes = readFile(archive);
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(at)) |
                                    (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
  };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  std::map<std::string, std::string> entries;
  if (bytes.size() < 22) return entries;
  const std::size_t end = bytes.size() - 22;
  std::size_t record = u32(end + 16);
  for (std::size_t index = 0; index < u16(end + 10); ++index) {
    const std::size_t size = u32(record + 24);
    const std::size_t nameLength = u16(record + 28);
    const std::size_t local = u32(record + 42);
    std::string name = bytes.substr(record + 46, nameLength);
    entries[name] = bytes.substr(local + 30 + u16(local + 26), size);
    record += 46 + nameLength;
  }
  return entries;
}

}  // namespace orvane::testing
