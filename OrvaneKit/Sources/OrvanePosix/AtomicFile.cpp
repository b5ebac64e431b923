#include "OrvanePosix/AtomicFile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvanePosix/Files.hpp"
#include "OrvanePosix/WriteAll.hpp"

namespace orvane {

namespace {

// The part that mkstemp fills in.
constexpr std::string_view kTemporarySuffix = "XXXXXX";

bool isTemporaryOf(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + kTemporarySuffix.size()) return false;
  if (entry.substr(0, prefix.size()) != prefix) return false;
  for (const char c : entry.substr(prefix.size())) {
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

// Best effort: a leftover that cannot be looked at or removed stays.
void removeAbandonedTemporaries(const std::filesystem::path& directory, std::string_view prefix) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
  if (!listing) return;
  const int directoryFd = ::dirfd(listing.get());
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const time_t cutoff = now.tv_sec - static_cast<time_t>(kAbandonedTemporaryAge.count());
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!isTemporaryOf(entry->d_name, prefix)) continue;
    struct stat info {};
    if (::fstatat(directoryFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_mtim.tv_sec >= cutoff) continue;
    ::unlinkat(directoryFd, entry->d_name, 0);
  }
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const AtomicWriteOptions& options) {
  const std::string what = "cannot write";
  const auto directory = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const std::string prefix = "." + file.filename().string() + ".";
  removeAbandonedTemporaries(directory, prefix);

  std::string temporary = (directory / (prefix + std::string(kTemporarySuffix))).string();
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) throwFileError(errno, what, file);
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
