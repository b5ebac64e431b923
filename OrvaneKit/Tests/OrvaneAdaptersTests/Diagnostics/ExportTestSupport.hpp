#pragma once

// Small helpers shared by the export tests: a private temporary folder,
// whole-file reads and a run of Python's zipfile reader over an archive.

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace orvane::testing_support {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvane-export-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs a command and returns its standard output and exit status.
inline std::pair<std::string, int> runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  std::array<char, 4096> buffer{};
  while (std::size_t count = fread(buffer.data(), 1, buffer.size(), pipe)) {
    output.append(buffer.data(), count);
  }
  int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Python's zipfile checks every CRC and size (testzip) and lists the entries,
// one per line as "name<TAB>size"; a damaged archive exits non-zero.
inline std::pair<std::string, int> pythonZipListing(const std::filesystem::path& archive) {
  std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "bad = z.testzip()\n"
      "if bad is not None:\n"
      "    sys.exit('bad entry ' + bad)\n"
      "for i in z.infolist():\n"
      "    assert i.compress_type == zipfile.ZIP_STORED\n"
      "    print(i.filename + '\\t' + str(i.file_size))\n";
  std::filesystem::path scriptPath = archive.parent_path() / "check-zip.py";
  writeFile(scriptPath, script);
  auto result = runCommand("python3 '" + scriptPath.string() + "' '" + archive.string() + "' 2>&1");
  std::filesystem::remove(scriptPath);
  return result;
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

}  // namespace orvane::testing_support
