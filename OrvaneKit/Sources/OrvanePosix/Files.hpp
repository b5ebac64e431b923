#pragma once

// Reading files that someone else may have put in place, creating private
// directories, and the system's words for a failure.
//
// Every failure is a std::filesystem::filesystem_error (a std::system_error
// of the generic category) carrying the errno of the failed call, so that
// callers can word it as their own error and tell it from a failure that
// concerns no file.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvane {

// The modes of what holds the user's own data: a directory and a file that
// no other user may read.
inline constexpr mode_t kPrivateDirectoryMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

// Reads a whole file that is regular and holds at most `maxBytes` bytes.
// Opening never blocks (a FIFO is refused, not waited on) and follows
// symbolic links. Errors: the errno of open or read (ENOENT when missing),
// EINVAL for anything that is not a regular file, EFBIG when larger than
// `maxBytes`.
std::string readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);
// The same for an open descriptor, read from offset 0 whatever its position.
std::string readRegularFile(int fd, std::size_t maxBytes);

// Creates `directory` and every missing parent, each new one with `mode`
// (narrowed by the umask); existing directories are left as they are.
// ENOTDIR when a component exists and is not a directory.
void createDirectories(const std::filesystem::path& directory, mode_t mode);

// Throws the std::filesystem::filesystem_error (generic category) that the
// calls here fail with, naming `file` when there is one.
[[noreturn]] void throwFileError(int error, const std::string& what,
                                 const std::filesystem::path& file = {});

// The system's text for an errno value ("No such file or directory"). ELOOP,
// which an open with O_NOFOLLOW gives for a symbolic link, says so.
std::string systemErrorText(int error);

}  // namespace orvane
