#include "OrvanePosix/AtomicFile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvanePosix/Files.hpp"
#include "OrvanePosix/WriteAll.hpp"

namespace orvane {

namespace {

// The part that mkstemp fills in.
constexpr std::string_view kTemporarySuffix = "XXXXXX";
// How many temporary files a writer makes when a sweep keeps taking the one it
// has just made (before the writer could lock it).
constexpr int kTemporaryAttempts = 4;

// The target of a temporary file's name (".<target>.XXXXXX"), or none.
std::optional<std::string_view> temporaryTarget(std::string_view entry) {
  const std::size_t suffix = kTemporarySuffix.size();
  if (entry.size() < suffix + 3 || entry.front() != '.' || entry[entry.size() - suffix - 1] != '.')
    return std::nullopt;
  for (const char c : entry.substr(entry.size() - suffix)) {
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return std::nullopt;
  }
  return entry.substr(1, entry.size() - suffix - 2);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary file `name` unless a live writer holds it.
void removeIfAbandoned(int directoryFd, const char* name, time_t cutoff) {
  // Only regular files are opened: a device node could answer an open.
  struct stat named {};
  if (::fstatat(directoryFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
    return;
  const FileDescriptor fd(
      ::openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!fd || ::fstat(fd.get(), &opened) != 0 || !sameFile(opened, named)) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK || opened.st_mtim.tv_sec >= cutoff) return;
  }
  // Held now, the file cannot be taken by a writer; the name must still be
  // this file, not one a writer has made since.
  if (::fstatat(directoryFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(opened, named))
    return;
  ::unlinkat(directoryFd, name, 0);
}

// A new temporary file beside the target, held by the writer: `lock` keeps
// the flock after `fd` is closed, until the rename is done.
struct Temporary {
  std::string path;
  FileDescriptor fd;
  FileDescriptor lock;
};

Temporary makeTemporary(const std::filesystem::path& file, const std::string& prefix,
                        const std::string& what) {
  const auto directory = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    Temporary temporary{(directory / (prefix + std::string(kTemporarySuffix))).string(), {}, {}};
    temporary.fd = FileDescriptor(::mkostemp(temporary.path.data(), O_CLOEXEC));
    if (!temporary.fd) throwFileError(errno, what, file);
    temporary.lock = FileDescriptor(::fcntl(temporary.fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!temporary.lock) {
      const int error = errno;
      ::unlink(temporary.path.c_str());
      throwFileError(error, what, file);
    }
    if (::flock(temporary.lock.get(), LOCK_EX | LOCK_NB) != 0) {
      // A sweep holds it and removes it.
      if (errno == EWOULDBLOCK) continue;
      // A file system without locks: the sweeps go by age there.
      temporary.lock.reset();
    }
    // A sweep that took the file before the lock has removed it.
    struct stat held {};
    struct stat named {};
    if (::fstat(temporary.fd.get(), &held) != 0) {
      const int error = errno;
      ::unlink(temporary.path.c_str());
      throwFileError(error, what, file);
    }
    if (::lstat(temporary.path.c_str(), &named) == 0 && sameFile(held, named)) return temporary;
  }
  throwFileError(EAGAIN, what, file);
}

}  // namespace

void removeAbandonedTemporaries(const std::filesystem::path& directory,
                                const std::function<bool(std::string_view target)>& isTarget) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
  if (!listing) return;
  const int directoryFd = ::dirfd(listing.get());
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const time_t cutoff = now.tv_sec - static_cast<time_t>(kAbandonedTemporaryAge.count());
  while (const dirent* entry = ::readdir(listing.get())) {
    const auto target = temporaryTarget(entry->d_name);
    if (target && isTarget(*target)) removeIfAbandoned(directoryFd, entry->d_name, cutoff);
  }
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const AtomicWriteOptions& options) {
  const std::string what = "cannot write";
  const auto directory = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const std::string name = file.filename().string();
  removeAbandonedTemporaries(directory, [&](std::string_view target) { return target == name; });

  auto [temporary, fd, lock] = makeTemporary(file, "." + name + ".", what);
  try {
    mode_t mode = options.newFileMode;
    struct stat existing {};
    if (options.keepExistingMode && ::stat(file.c_str(), &existing) == 0 &&
        S_ISREG(existing.st_mode)) {
      mode = existing.st_mode & 07777;
    }
    if (::fchmod(fd.get(), mode) != 0) throwFileError(errno, what, file);
    if (const int error = writeAll(fd.get(), bytes); error != 0) throwFileError(error, what, file);
    if (options.durable && ::fsync(fd.get()) != 0) throwFileError(errno, what, file);
    if (const int error = fd.close(); error != 0) throwFileError(error, what, file);
    if (options.beforeReplace) options.beforeReplace();
    if (::rename(temporary.c_str(), file.c_str()) != 0) throwFileError(errno, what, file);
  } catch (...) {
    fd.reset();
    ::unlink(temporary.c_str());
    throw;
  }
  if (!options.durable) return;
  // Make the rename itself durable; the content is already in place.
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

void writeFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                         const AtomicWriteOptions& options) {
  writeFileAtomically(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
}

}  // namespace orvane
