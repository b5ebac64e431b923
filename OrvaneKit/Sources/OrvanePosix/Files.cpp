#include "OrvanePosix/Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "OrvanePosix/FileDescriptor.hpp"

namespace orvane {

void throwFileError(int error, const std::string& what, const std::filesystem::path& file) {
  throw std::filesystem::filesystem_error(what, file,
                                          std::error_code(error, std::generic_category()));
}

std::string readRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) throwFileError(errno, "cannot open", file);
  return readRegularFile(fd.get(), maxBytes);
}

std::string readRegularFile(int fd, std::size_t maxBytes) {
  const std::string what = "cannot read file";
  struct stat info {};
  if (::fstat(fd, &info) != 0) throwFileError(errno, what);
  if (!S_ISREG(info.st_mode)) throwFileError(EINVAL, what);
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    throwFileError(EFBIG, what);
  }
  // Read to the end rather than trusting the size: the file may change
  // while it is read, and it must still not pass the cap.
  std::string data(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == data.size()) {
      if (data.size() >= maxBytes) {
        // Full up to the cap: one more byte means the file is too large.
        char probe = 0;
        ssize_t got = 0;
        do {
          got = ::pread(fd, &probe, 1, static_cast<off_t>(done));
        } while (got < 0 && errno == EINTR);
        if (got < 0) throwFileError(errno, what);
        if (got > 0) throwFileError(EFBIG, what);
        break;
      }
      const std::size_t room = maxBytes - data.size();
      data.resize(data.size() + std::min<std::size_t>(room, 4096));
    }
    const ssize_t got =
        ::pread(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throwFileError(errno, what);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  data.resize(done);
  return data;
}

void createDirectories(const std::filesystem::path& directory, mode_t mode) {
  std::filesystem::path prefix;
  for (const auto& part : directory) {
    prefix /= part;
    if (part.empty()) continue;
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    const int error = errno;
    struct stat info {};
    if (error == EEXIST) {
      if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      throwFileError(ENOTDIR, "cannot create", prefix);
    }
    // The root or an unreadable ancestor: fine when it is there already.
    if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    throwFileError(error, "cannot create", prefix);
  }
}

std::string systemErrorText(int error) {
  // The system's own text ("Too many levels of symbolic links") would send
  // the reader looking for a loop.
  if (error == ELOOP) return "Is a symbolic link, which is not followed";
  return std::generic_category().message(error);
}

}  // namespace orvane
