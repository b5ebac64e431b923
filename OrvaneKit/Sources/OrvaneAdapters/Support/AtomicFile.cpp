/*
 * Provides POSIX file helpers for storage: an atomic replace through a temporary file and rename,
 * a capped read of a regular file, directory creation along a path, and a listing of entry names.
 * Errors from the first three surface as std::system_error carrying the errno, while
 * directoryEntryNames throws OrvaneError::storage instead. UniqueFd closes each descriptor on
 * every exit path.
 */
#include "OrvaneAdapters/Support/AtomicFile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

namespace {

[[noreturn]] void throwError(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

[[noreturn]] void throwErrno(const std::string& what) { throwError(errno, what); }

// Loops because write may take fewer bytes than asked. EINTR retries, and a zero count becomes EIO
// so the loop cannot spin.
void writeAll(int fd, std::string_view data, const std::string& what) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwErrno(what);
    }
    if (written == 0) throwError(EIO, what);
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const AtomicWriteOptions& options) {
  const std::string what = "cannot write " + file.string();
  const auto directory = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // The temporary sits in the target's directory so that rename stays within one filesystem and
  // replaces the file in one step; mkostemp fills in the XXXXXX.
  std::string temporary = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) throwErrno(what);
  try {
    mode_t mode = options.newFileMode;
    struct stat existing {};
    // A new file gets newFileMode. With keepExistingMode, an existing regular file's permission
    // bits, masked to 07777, carry over; a failed stat or a non-regular target falls back to
    // newFileMode.
    if (options.keepExistingMode && ::stat(file.c_str(), &existing) == 0 &&
        S_ISREG(existing.st_mode)) {
      mode = existing.st_mode & 07777;
    }
    if (::fchmod(fd.get(), mode) != 0) throwErrno(what);
    writeAll(fd.get(), bytes, what);
    if (options.durable && ::fsync(fd.get()) != 0) throwErrno(what);
    // Closed and checked before rename, so an error reported at close leaves the old file
    // untouched.
    if (::close(fd.release()) != 0) throwErrno(what);
    if (options.beforeReplace) options.beforeReplace();
    if (::rename(temporary.c_str(), file.c_str()) != 0) throwErrno(what);
  } catch (...) {
    fd.reset();
    ::unlink(temporary.c_str());
    throw;
  }
  if (!options.durable) return;
  // Make the rename itself durable; the content is already in place.
  UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

void writeFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                         const AtomicWriteOptions& options) {
  writeFileAtomically(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), options);
}

std::string readRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
  // O_NONBLOCK keeps the open from waiting on a FIFO; the fstat check then rejects anything that
  // is not a regular file.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) throwErrno("cannot open " + file.string());
  return readRegularFile(fd.get(), maxBytes);
}

std::string readRegularFile(int fd, std::size_t maxBytes) {
  const std::string what = "cannot read file";
  struct stat info {};
  if (::fstat(fd, &info) != 0) throwErrno(what);
  if (!S_ISREG(info.st_mode)) throwError(EINVAL, what);
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    throwError(EFBIG, what);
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
        if (got < 0) throwErrno(what);
        if (got > 0) throwError(EFBIG, what);
        break;
      }
      const std::size_t room = maxBytes - data.size();
      data.resize(data.size() + std::min<std::size_t>(room, 4096));
    }
    const ssize_t got =
        ::pread(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throwErrno(what);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  data.resize(done);
  return data;
}

void createDirectories(const std::filesystem::path& directory, mode_t mode) {
  std::filesystem::path prefix;
  // Components are created one at a time from the first; an empty component, as a trailing
  // separator yields, is skipped.
  for (const auto& part : directory) {
    prefix /= part;
    if (part.empty()) continue;
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    const int error = errno;
    struct stat info {};
    // An existing component that is not a directory is reported as ENOTDIR rather than EEXIST.
    if (error == EEXIST) {
      if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      throwError(ENOTDIR, "cannot create " + prefix.string());
    }
    // The root or an unreadable ancestor: fine when it is there already.
    if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    throwError(error, "cannot create " + prefix.string());
  }
}

std::string systemErrorText(int error) { return std::generic_category().message(error); }

void throwStorageError(int error) { throw OrvaneError::storage(systemErrorText(error)); }

std::vector<std::string> directoryEntryNames(const std::filesystem::path& directory) {
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory.c_str()), ::closedir);
  if (!stream) {
    // A missing directory lists as empty; entries come in readdir order, unsorted.
    if (errno == ENOENT) return {};
    throwStorageError(errno);
  }
  std::vector<std::string> names;
  for (;;) {
    // errno is cleared first because readdir returns null both at the end and on error; only a
    // nonzero errno tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(stream.get());
    if (!entry) {
      if (errno != 0) throwStorageError(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return names;
}

}  // namespace orvane
