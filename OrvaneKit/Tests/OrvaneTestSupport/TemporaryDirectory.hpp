#pragma once

#include <filesystem>
#include <string>

namespace orvane::testing {

// A fresh directory of its own, removed with everything in it when the value
// goes, also what a test left without write or search permission inside.
class TemporaryDirectory {
 public:
  // A short base for directories that hold sockets: a socket path has room
  // for 103 bytes, which a long TMPDIR could eat up.
  static constexpr const char* kSocketBase = "/tmp";

  // Under the system's temporary directory (TMPDIR when set).
  TemporaryDirectory();
  // Under `base`.
  explicit TemporaryDirectory(const std::filesystem::path& base);
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // The path of `name` in the directory, as text.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace orvane::testing
