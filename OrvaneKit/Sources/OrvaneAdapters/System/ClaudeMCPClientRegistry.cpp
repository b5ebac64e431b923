/*
 * Reads and edits MCP client configurations held as top-level JSON objects. readConfiguration
 * turns a file into either an object or a reason text, and both status and registerServer go
 * through it. status looks for an entry that isToolEntry accepts. registerServer merges the tool's
 * entry into the desktop object, writes a backup stamped with the second through copyToBackup, and
 * then replaces the file with writeFileAtomically. File failures reach callers as
 * AutomationSetupError, mostly by way of the errno.
 */
#include "OrvaneAdapters/System/ClaudeMCPClientRegistry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>
#include <variant>

#include "OrvaneAdapters/Support/StorageFiles.hpp"
#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvanePosix/Files.hpp"
#include "OrvanePosix/WriteAll.hpp"

namespace orvane {

namespace {

constexpr std::string_view kServersKey = "mcpServers";
constexpr std::string_view kCannotRead = "读不出文件";
constexpr std::string_view kNotJson = "不是有效的 JSON";
constexpr std::string_view kNotObject = "顶层不是对象";

// stat follows symbolic links, so a link to a folder counts; any stat failure counts as no folder.
bool isDirectory(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A dangling symbolic link counts as absent, because stat follows it.
bool isPresent(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A bare file name has no parent path; "." keeps the folder checks and the backup beside it in the
// working directory.
std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Empty text is blank too, since find_first_not_of then returns npos.
bool isJsonBlank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

// The last component of a path text, trailing slashes aside.
std::string_view lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  // Example: "/opt/bin/orvane/" loses its trailing slash, rfind finds the last '/', and the result
  // is "orvane". A text with no slash is returned whole, and "/" stays "/".
  return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// Copies `source` to a new file `backup` with `source`'s mode; never replaces
// an existing backup.
void copyToBackup(const std::filesystem::path& source, const std::filesystem::path& backup) {
  std::string content;
  struct stat info {};
  try {
    content = readRegularFile(source, ClaudeMCPClientRegistry::kFileLimit);
  } catch (const std::system_error& error) {
    throwAutomationSetupIoError(error.code().value());
  }
  // st_mode & 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
  if (::stat(source.c_str(), &info) != 0) throwAutomationSetupIoError(errno);
  const mode_t mode = info.st_mode & 07777;
  // O_EXCL makes the open fail with EEXIST when a backup of the same second exists, so none is
  // ever overwritten; O_NOFOLLOW refuses a link at the backup path.
  FileDescriptor fd(
      ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) throwAutomationSetupIoError(errno);
  // Closes before unlinking so that no partial backup is left, then throws with the errno given.
  auto fail = [&](int error) {
    fd.reset();
    ::unlink(backup.c_str());
    throwAutomationSetupIoError(error);
  };
  // The mode asked of open is narrowed by the umask; the backup gets exactly
  // the original's mode.
  if (::fchmod(fd.get(), mode) != 0) fail(errno);
  if (const int error = writeAll(fd.get(), content); error != 0) fail(error);
  // The backup is synced before close and before the original is replaced, so it is complete on
  // disk first.
  if (::fsync(fd.get()) != 0) fail(errno);
  if (const int error = fd.close(); error != 0) fail(error);
}

}  // namespace

struct ClaudeMCPClientRegistry::ReadResult {
  std::variant<Json, std::string> value;  // the object, or the reason it is unreadable
};

ClaudeMCPClientRegistry::ClaudeMCPClientRegistry(std::filesystem::path desktopConfig,
                                                 std::filesystem::path codeConfig, Now now)
    : desktopConfig_(std::move(desktopConfig)),
      codeConfig_(std::move(codeConfig)),
      now_(now ? std::move(now) : Now(std::chrono::system_clock::now)) {}

ClaudeMCPClientRegistry ClaudeMCPClientRegistry::forUser(const std::filesystem::path& home,
                                                         const std::filesystem::path& configHome) {
  return ClaudeMCPClientRegistry(configHome / "Claude" / "claude_desktop_config.json",
                                 home / ".claude.json");
}

std::filesystem::path ClaudeMCPClientRegistry::backupFile(
    std::chrono::system_clock::time_point time) const {
  // Flooring to whole seconds first makes the stamp name the second the time falls in; the
  // 15-character stamp fits the 32-byte buffer.
  const std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // Built from desktopConfig_ itself, not a link's target, so a linked configuration gets its
  // backup beside the link.
  return folderOf(desktopConfig_) / (desktopConfig_.filename().string() + ".bak-" + stamp);
}

bool ClaudeMCPClientRegistry::isToolEntry(const Json& entry) {
  if (!entry.is_object()) return false;
  const auto command = entry.find("command");
  if (command == entry.end() || !command->is_string()) return false;
  if (lastPathComponent(command->get_ref<const std::string&>()) != "orvane") return false;
  const auto args = entry.find("args");
  if (args == entry.end() || !args->is_array() || args->empty()) return false;
  // Every argument must be a string. Example: command "/opt/bin/orvane" with args ["mcp","--x"] is
  // the tool's entry; args ["serve","mcp"] or ["mcp",1] are not.
  for (const auto& argument : *args) {
    if (!argument.is_string()) return false;
  }
  return args->front().get_ref<const std::string&>() == "mcp";
}

ClaudeMCPClientRegistry::ReadResult ClaudeMCPClientRegistry::readConfiguration(
    const std::filesystem::path& file) {
  std::string content;
  try {
    // Missing, non-regular, oversized and unreadable files all give the same reason; the errno is
    // dropped.
    content = readRegularFile(file, kFileLimit);
  } catch (const std::system_error&) {
    return {std::string(kCannotRead)};
  }
  // A blank file reads as an empty object, so status reports notRegistered and registration fills
  // it.
  if (isJsonBlank(content)) return {Json::object()};
  Json parsed;
  try {
    parsed = parseJson(content);
  } catch (const JsonDecodingError&) {
    return {std::string(kNotJson)};
  }
  if (!parsed.is_object()) return {std::string(kNotObject)};
  return {std::move(parsed)};
}

MCPClientRegistration ClaudeMCPClientRegistry::status(MCPClient client) {
  // Any client other than claudeDesktop is looked up in codeConfig_.
  const auto& file = client == MCPClient::claudeDesktop ? desktopConfig_ : codeConfig_;
  // The desktop client counts as installed by its folder, the other by its file. So the next check
  // can only fail for the desktop client.
  const bool installed =
      client == MCPClient::claudeDesktop ? isDirectory(folderOf(file)) : isPresent(file);
  if (!installed) return MCPClientRegistration::clientNotInstalled();
  if (!isPresent(file)) return MCPClientRegistration::notRegistered();
  auto read = readConfiguration(file);
  if (auto* reason = std::get_if<std::string>(&read.value)) {
    return MCPClientRegistration::unreadable(std::move(*reason));
  }
  const Json& document = std::get<Json>(read.value);
  const auto servers = document.find(kServersKey);
  if (servers == document.end() || !servers->is_object()) {
    return MCPClientRegistration::notRegistered();
  }
  // The first accepted entry in the object's iteration order decides; its command is reported as
  // stored.
  for (const auto& [name, entry] : servers->items()) {
    if (isToolEntry(entry)) {
      return MCPClientRegistration::registered(entry.at("command").get<std::string>());
    }
  }
  return MCPClientRegistration::notRegistered();
}

void ClaudeMCPClientRegistry::registerServer(MCPClient client, const MCPServerLaunch& launch) {
  // Only the desktop configuration is ever edited here.
  if (client != MCPClient::claudeDesktop) throw AutomationSetupError::managedByClient(client);
  const auto folder = folderOf(desktopConfig_);
  if (!isDirectory(folder)) {
    throw AutomationSetupError::io("没有找到 Claude Desktop（" + folder.string() + " 不存在）");
  }

  // A missing file starts from an empty object; a present one keeps all its other keys, since only
  // "mcpServers" is reassigned below.
  Json document = Json::object();
  if (isPresent(desktopConfig_)) {
    auto read = readConfiguration(desktopConfig_);
    if (auto* reason = std::get_if<std::string>(&read.value)) {
      throw AutomationSetupError::unreadableConfiguration(desktopConfig_.string(),
                                                          std::move(*reason));
    }
    document = std::move(std::get<Json>(read.value));
  }
  Json servers = Json::object();
  // A "mcpServers" value that is not an object is replaced by an object holding only the tool's
  // entry.
  if (auto found = document.find(kServersKey); found != document.end() && found->is_object()) {
    servers = std::move(*found);
  }
  std::string name(kEntryName);
  // Reuses the key of the first existing tool entry, so a user's own name stays and no second
  // entry appears. Example: "my-orvane" with args ["mcp"] is overwritten in place; without such an
  // entry, "orvane" is added.
  for (const auto& [key, entry] : servers.items()) {
    if (isToolEntry(entry)) {
      name = key;
      break;
    }
  }
  // The entry is replaced whole: fields of an old entry other than command and args do not
  // survive.
  servers[name] = Json{{"command", launch.command}, {"args", launch.arguments}};
  document[std::string(kServersKey)] = std::move(servers);
  const std::string bytes = writeJson(document, JsonStyle::pretty, JsonSlashes::plain);

  // A configuration that is a link (to a dotfiles repository, say) stays
  // one: the file it points to is what gets replaced.
  std::filesystem::path target = desktopConfig_;
  std::error_code error;
  // With the error_code overloads, a failed check or a dangling link leaves target as the path
  // itself, and the write then puts a file where the link was.
  if (std::filesystem::is_symlink(desktopConfig_, error)) {
    auto resolved = std::filesystem::canonical(desktopConfig_, error);
    if (!error) target = std::move(resolved);
  }
  // The backup comes before the write, so a failed backup throws while the original is still as it
  // was. Reading through the path follows a link, so the backup holds the target's content and
  // mode.
  if (isPresent(desktopConfig_)) copyToBackup(desktopConfig_, backupFile(now_()));
  try {
    writeFileAtomically(target, bytes);  // a new file 0600, a replaced one keeps its mode
  } catch (const std::system_error& failure) {
    // The write's errno becomes the setup io error, worded with the system's text.
    throwAutomationSetupIoError(failure.code().value());
  }
}

}  // namespace orvane
