/*
 * Puts the bundled tool on the search path as a symbolic link, reports what stands at each link
 * location, and removes the link again. classify inspects one location and status walks the search
 * directories in order. install and uninstall act only on the install directory, and first
 * refuseForeign must accept what is there. When the user can write the install directory, the link
 * is changed in this process. Otherwise a fixed argument vector goes to the runner, by default
 * runPrivileged, which spawns pkexec, keeps its standard error and waits, terminating it on a stop
 * request.
 */
#include "OrvaneAdapters/System/SymlinkCommandLineToolInstaller.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stop_token>
#include <system_error>

#include "OrvaneAdapters/Support/StorageFiles.hpp"
#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvanePosix/Files.hpp"

// posix_spawn passes this to the child, so pkexec runs with the caller's environment.
extern char** environ;

namespace orvane {

namespace {

// pkexec's exit status when the user dismissed the authentication dialog.
constexpr int kDismissed = 126;
// The error output kept of a privileged run; the rest is drained unread.
constexpr std::size_t kErrorOutputLimit = 64 * 1024;

// Returns a view into the caller's buffer; empty or all-blank text gives an empty view. For
// example, "  denied\n" gives "denied".
std::string_view trimmedText(std::string_view text) {
  constexpr std::string_view kBlank = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

// The path made absolute and free of "." and "..", with every link resolved
// as far as the path exists.
std::filesystem::path resolved(const std::filesystem::path& path) {
  // If resolving fails, the path is only normalised lexically: links stay unresolved and a
  // relative path stays relative.
  std::error_code error;
  auto result = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : result;
}

// The path without "." and ".." and without a trailing slash.
std::filesystem::path standardized(const std::filesystem::path& path) {
  auto normal = path.lexically_normal();
  // "/usr/local/bin/" normalises to a path with an empty filename, and its parent "/usr/local/bin"
  // is returned. The root "/" has no relative part and is kept as is.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

// stat follows links, so a link to an executable regular file counts; access tests execute
// permission for the real user.
bool isExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Owned by root with neither the group nor the others write bit; the owner's own write bit does
// not matter, since the owner is root.
bool isProtected(const struct stat& info) {
  return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Removes the file (or link) at `path`; a missing one is fine.
void removeItem(const std::filesystem::path& path) {
  // ENOENT is ignored, so removing before relinking works when nothing is there; any other errno
  // becomes an AutomationSetupError.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throwAutomationSetupIoError(errno);
}

// Destroys the file actions on every exit from runPrivileged, including the throws after it is
// built.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

SymlinkCommandLineToolInstaller::PrivilegedOutcome runPrivileged(
    const std::filesystem::path& pkexec, const std::vector<std::string>& arguments) {
  // The child's standard error goes into this pipe. O_CLOEXEC keeps both ends out of the child
  // except the copy that dup2 places on descriptor 2.
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throwAutomationSetupIoError(errno);
  FileDescriptor readEnd(pipeEnds[0]);
  FileDescriptor writeEnd(pipeEnds[1]);
  int wakeEnds[2];
  // The stop callback writes to this pipe to wake poll. It is non-blocking, so that write never
  // stalls the thread that requests the stop.
  if (::pipe2(wakeEnds, O_CLOEXEC | O_NONBLOCK) != 0) throwAutomationSetupIoError(errno);
  FileDescriptor wakeRead(wakeEnds[0]);
  FileDescriptor wakeWrite(wakeEnds[1]);

  SpawnActions spawn;
  // The child's standard input and output both go to /dev/null; only standard error is kept.
  posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd.get(), 2);

  // posix_spawn needs mutable char pointers, so the strings are copied into `words`, which must
  // outlive the spawn. argv[0] is the pkexec path and the array ends with nullptr.
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(pkexec.string());
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  if (const int error =
          ::posix_spawn(&child, pkexec.c_str(), &spawn.actions, nullptr, argv.data(), environ);
      error != 0) {
    // posix_spawn returns its error number rather than setting errno.
    throwAutomationSetupIoError(error);
  }
  // The parent's write end must close here; otherwise read would never see end of file after the
  // child exits.
  writeEnd.reset();

  // A stop request of the calling task terminates the child.
  const std::stop_token stop = TaskContext::current().stopToken;
  // If a stop was already requested, the callback runs at once in this thread, so the byte is
  // already in the wake pipe before the first poll. The callback stays registered until the
  // function returns.
  std::stop_callback onStop(stop, [&wakeWrite] {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wakeWrite.get(), &byte, 1);
  });

  std::string errorOutput;
  bool cancelled = false;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{readEnd.get(), POLLIN, 0}, {wakeRead.get(), POLLIN, 0}};
    // There is no time-out. EINTR retries, and any other poll failure leaves the loop, but the
    // child is still reaped below.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A readable wake pipe means a stop was requested: the child gets SIGTERM, is still reaped by
    // waitpid so no zombie is left, and then CancellationError is thrown.
    if (fds[1].revents != 0) {
      cancelled = true;
      ::kill(child, SIGTERM);
      break;
    }
    const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // End of file (once every holder of the write end has closed it) or a read error ends the
    // loop.
    if (got <= 0) break;
    // At most kErrorOutputLimit bytes are kept. With 65,000 bytes kept and 4,096 read, room is 536
    // and only that much is appended. Once room is 0, reads only drain the pipe, so the child
    // never blocks writing to a full pipe.
    const auto room = kErrorOutputLimit - std::min(kErrorOutputLimit, errorOutput.size());
    errorOutput.append(buffer, std::min(room, static_cast<std::size_t>(got)));
  }
  int status = 0;
  // Retries on EINTR until the child's status is collected.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (cancelled) throw CancellationError{};
  SymlinkCommandLineToolInstaller::PrivilegedOutcome outcome;
  // Death by a signal maps to 128 plus the signal number, so SIGTERM (15) gives 143.
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.errorOutput = std::move(errorOutput);
  return outcome;
}

}  // namespace

// Empty runner or writable callables are replaced by pkexecRunner() and isWritableByUser.
SymlinkCommandLineToolInstaller::SymlinkCommandLineToolInstaller(
    std::optional<std::string> bundledTool, std::filesystem::path installDirectory,
    std::vector<std::filesystem::path> searchDirectories, bool allowsAuthorization,
    PrivilegedRunner runner, WritableTest writable)
    : bundledTool_(std::move(bundledTool)),
      installDirectory_(std::move(installDirectory)),
      allowsAuthorization_(allowsAuthorization),
      runner_(runner ? std::move(runner) : pkexecRunner()),
      writable_(writable ? std::move(writable) : WritableTest(isWritableByUser)) {
  // The install directory always comes first. A given directory equal to it after standardized is
  // dropped, so "/usr/local/bin/" does not repeat "/usr/local/bin"; duplicates among the other
  // directories are kept.
  const auto installed = standardized(installDirectory_);
  searchDirectories_.push_back(installDirectory_);
  for (auto& directory : searchDirectories) {
    if (standardized(directory) != installed) {
      searchDirectories_.push_back(std::move(directory));
    }
  }
}

std::vector<std::filesystem::path> SymlinkCommandLineToolInstaller::defaultSearchDirectories(
    const std::filesystem::path& home) {
  return {std::filesystem::path(kSystemDirectory), home / ".local" / "bin"};
}

std::filesystem::path SymlinkCommandLineToolInstaller::defaultInstallDirectory(
    const std::optional<std::string>& bundledTool, const std::filesystem::path& home) {
  // A tool that the user could replace is never linked from the system directory.
  if (bundledTool && isProtectedFromUser(*bundledTool)) return kSystemDirectory;
  return home / ".local" / "bin";
}

bool SymlinkCommandLineToolInstaller::isProtectedFromUser(const std::filesystem::path& tool) {
  std::error_code error;
  // canonical needs the file to exist, so a missing tool or a dangling link gives false.
  const auto file = std::filesystem::canonical(tool, error);
  if (error) return false;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !isProtected(info)) {
    return false;
  }
  // Checks every ancestor up to the root: one that cannot be stat'ed or is not protected gives
  // false. For /opt/app/bin/tool, the checks are /opt/app/bin, /opt/app, /opt and then /.
  for (auto directory = file.parent_path();; directory = directory.parent_path()) {
    if (::stat(directory.c_str(), &info) != 0 || !isProtected(info)) return false;
    if (directory == directory.root_path() || !directory.has_relative_path()) return true;
  }
}

SymlinkCommandLineToolInstaller::PrivilegedRunner SymlinkCommandLineToolInstaller::pkexecRunner(
    std::filesystem::path pkexec) {
  // The closure owns its copy of the pkexec path.
  return [pkexec = std::move(pkexec)](const std::vector<std::string>& argv) {
    return runPrivileged(pkexec, argv);
  };
}

std::optional<std::string> SymlinkCommandLineToolInstaller::linkDirectory() const {
  // Trailing slashes are dropped but a lone "/" is kept, so "/usr/local/bin//" gives
  // "/usr/local/bin". The result is always present.
  std::string directory = installDirectory_.string();
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

bool SymlinkCommandLineToolInstaller::isCopyOfThisApplicationsTool(
    const std::filesystem::path& target) {
  // Only the last two components are compared, so any path ending in that directory name and the
  // link name matches.
  return target.filename() == kLinkName && target.parent_path().filename() == "orvane-ruzezuv";
}

bool SymlinkCommandLineToolInstaller::isInsideApplication(const std::filesystem::path& target) {
  // The grandparent's name: for /usr/lib/app/tool it is "lib".
  const auto libraryDirectory = target.parent_path().parent_path().filename();
  return isCopyOfThisApplicationsTool(target) || libraryDirectory == "lib" ||
         libraryDirectory == "libexec";
}

CommandLineToolStatus SymlinkCommandLineToolInstaller::classify(
    const std::filesystem::path& link) const {
  struct stat info {};
  // lstat examines the link itself, and any failure, not only a missing file, counts as not
  // installed.
  if (::lstat(link.c_str(), &info) != 0) return CommandLineToolStatus::notInstalled();
  // Anything that is not a link, such as a regular file, is a standalone tool.
  if (!S_ISLNK(info.st_mode)) return CommandLineToolStatus::standalone(link.string());
  std::error_code error;
  const auto content = std::filesystem::read_symlink(link, error);
  if (error) return CommandLineToolStatus::standalone(link.string());
  // A relative link content is taken relative to the link's own directory.
  const auto target = resolved(content.is_absolute() ? content : link.parent_path() / content);
  // Both sides are resolved before comparing, so a chain of links that ends at the bundled tool
  // still counts as linked to it.
  if (bundledTool_ && resolved(*bundledTool_) == target) {
    return CommandLineToolStatus::linkedToBundledTool(link.string());
  }
  // A link into an application's private directory, or to something that is not an executable
  // regular file (a dangling one included), is "other". A link to an ordinary executable elsewhere
  // is treated as standalone.
  if (isInsideApplication(target) || !isExecutableFile(target)) {
    return CommandLineToolStatus::other(link.string(), target.string());
  }
  return CommandLineToolStatus::standalone(link.string());
}

CommandLineToolStatus SymlinkCommandLineToolInstaller::status() {
  // Order decides: the install directory is first, so whatever it holds wins over the later
  // directories.
  for (const auto& directory : searchDirectories_) {
    auto found = classify(directory / kLinkName);
    if (!found.is<CommandLineToolStatus::NotInstalled>()) return found;
  }
  return CommandLineToolStatus::notInstalled();
}

bool SymlinkCommandLineToolInstaller::isWritableByUser(const std::filesystem::path& directory) {
  std::error_code error;
  // A relative path is made absolute against the current directory.
  auto path = std::filesystem::absolute(directory, error).lexically_normal();
  if (error) return false;
  for (;;) {
    struct stat info {};
    // The first existing ancestor decides, checked for the real user. For ~/.local/bin when only ~
    // exists, ~ is tested.
    if (::stat(path.c_str(), &info) == 0) return ::access(path.c_str(), W_OK) == 0;
    if (path == path.root_path() || !path.has_relative_path()) return false;
    path = path.parent_path();
  }
}

void SymlinkCommandLineToolInstaller::runWithAuthorization(
    const std::vector<std::string>& argv) const {
  // Without authorization, nothing is run and the permission error is thrown directly.
  if (!allowsAuthorization_) {
    throw AutomationSetupError::io("没有写入 " + installDirectory_.string() + " 的权限");
  }
  const PrivilegedOutcome outcome = runner_(argv);
  if (outcome.exitStatus == 0) return;
  // Any other non-zero status, pkexec's 127 included, becomes an io error carrying the trimmed
  // standard error, which may be empty.
  if (outcome.exitStatus == kDismissed) throw AutomationSetupError::authorizationCancelled();
  throw AutomationSetupError::io(std::string(trimmedText(outcome.errorOutput)));
}

void SymlinkCommandLineToolInstaller::refuseForeign(const CommandLineToolStatus& found) {
  // Not installed and linked-to-bundled pass. "Other" passes only when its target is a copy of
  // this application's tool.
  if (auto standalone = found.as<CommandLineToolStatus::Standalone>()) {
    throw AutomationSetupError::standaloneToolInstalled(standalone->path);
  }
  if (auto other = found.as<CommandLineToolStatus::Other>()) {
    if (!isCopyOfThisApplicationsTool(other->target)) {
      throw AutomationSetupError::foreignTool(other->path);
    }
  }
}

void SymlinkCommandLineToolInstaller::install() {
  if (!bundledTool_) throw AutomationSetupError::noCommandLineTool();
  const auto link = linkPath();
  const auto found = classify(link);
  // Already linked: nothing is written and no prompt appears.
  if (found.is<CommandLineToolStatus::LinkedToBundledTool>()) return;
  refuseForeign(found);

  // When the user can write there, everything happens in this process without a prompt; otherwise
  // the privileged path below runs.
  if (writable_(installDirectory_)) {
    try {
      std::filesystem::create_directories(installDirectory_);
    } catch (const std::filesystem::filesystem_error& error) {
      // The filesystem_error's code is passed on as an io error.
      throwAutomationSetupIoError(error.code().value());
    }
    // symlink fails when the name exists, so the old entry is removed first; between the two calls
    // the name is briefly absent.
    removeItem(link);
    // The link holds the bundled tool's path as given, not resolved.
    if (::symlink(bundledTool_->c_str(), link.c_str()) != 0) throwAutomationSetupIoError(errno);
    return;
  }
  // Root would create a link that every user's search path may reach: only
  // to a tool that this user cannot replace.
  if (!isProtectedFromUser(*bundledTool_)) {
    throw AutomationSetupError::io("没有写入 " + installDirectory_.string() + " 的权限");
  }
  struct stat info {};
  // mkdir runs only when the directory cannot be stat'ed; -p also creates missing parents.
  if (::stat(installDirectory_.c_str(), &info) != 0) {
    runWithAuthorization({"/bin/mkdir", "-p", "--", installDirectory_.string()});
  }
  // -s makes a symbolic link, -f replaces an existing entry, -T treats the link path as a file
  // name even if it names a directory, and -- keeps paths that start with "-" from being read as
  // options.
  runWithAuthorization({"/bin/ln", "-sfT", "--", *bundledTool_, link.string()});
}

void SymlinkCommandLineToolInstaller::uninstall() {
  const auto link = linkPath();
  const auto found = classify(link);
  // Nothing stands at the link, so there is nothing to remove.
  if (found.is<CommandLineToolStatus::NotInstalled>()) return;
  refuseForeign(found);
  if (writable_(installDirectory_)) {
    removeItem(link);
    return;
  }
  // -f keeps rm quiet if the link disappeared in the meantime.
  runWithAuthorization({"/bin/rm", "-f", "--", link.string()});
}

}  // namespace orvane
