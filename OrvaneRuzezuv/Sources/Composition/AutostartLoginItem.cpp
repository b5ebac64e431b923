/*
 * Reads and writes the login autostart entry file. isEnabled parses the file line by line for the
 * two switches that turn it off. setEnabled either removes the file or writes the text that
 * desktopEntry builds. execArgument escapes the executable path in two layers: first for the Exec
 * rules, then as a string value. Every filesystem failure in setEnabled becomes
 * OrvaneError::storage carrying the system's reason.
 */
#include "Composition/AutostartLoginItem.hpp"

#include <stdexcept>
#include <system_error>

#include "OrvaneControl/UserDirectories.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/ApplicationIdentifier.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {
namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\r\"'\\><~|&;$*?#()`";

// Leading blanks are spaces and tabs; trailing ones also include a carriage return, so CRLF files
// parse. For example, " Hidden = true\r" trims to "Hidden = true", and its key and value trim to
// "Hidden" and "true".
std::string_view trimmedBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Passes the error number, not the exception's message, so the reason text comes from
// fileErrorText.
[[noreturn]] void throwStorage(const std::filesystem::path& file, const std::system_error& error) {
  throw OrvaneError::storage("无法写入 " + file.string() + "：" +
                             fileErrorText(error.code().value()));
}

}  // namespace

AutostartLoginItem::AutostartLoginItem(std::filesystem::path directory,
                                       std::filesystem::path executable)
    : directory_(std::move(directory)), executable_(std::move(executable)) {}

std::filesystem::path AutostartLoginItem::autostartDirectory(
    const EnvironmentVariables& environment) {
  return UserDirectories::configHome(environment) / "autostart";
}

std::filesystem::path AutostartLoginItem::file() const {
  return directory_ / (std::string(kApplicationIdentifier) + ".desktop");
}

bool AutostartLoginItem::isEnabled() const {
  std::string text;
  try {
    text = readRegularFile(file(), kFileLimit);
  } catch (const std::system_error&) {
    return false;
  }
  // Only keys inside [Desktop Entry] count. Lines before any group header are skipped, and any
  // later header other than that one switches counting off again.
  bool inEntryGroup = false;
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = trimmedBlanks(rest.substr(0, end));
    // The last line may lack a newline; npos leaves rest empty, which ends the loop after that
    // line.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.starts_with('[')) {
      inEntryGroup = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inEntryGroup || equals == std::string_view::npos) continue;
    const auto key = trimmedBlanks(line.substr(0, equals));
    const auto value = trimmedBlanks(line.substr(equals + 1));
    // The match is exact and case-sensitive after trimming, so "Hidden=True" does not disable the
    // entry.
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  // An entry with neither switch, even an empty file, reads as enabled.
  return true;
}

void AutostartLoginItem::setEnabled(bool enabled) const {
  const auto entry = file();
  if (!enabled) {
    std::error_code error;
    // The error_code form reports no error for a missing file, so disabling twice succeeds.
    std::filesystem::remove(entry, error);
    if (error) throwStorage(entry, std::system_error(error));
    return;
  }
  std::string text;
  try {
    // The text is built before the disk is touched, so a path that cannot be represented leaves
    // any existing entry as it was.
    text = desktopEntry(executable_);
  } catch (const std::invalid_argument&) {
    throw OrvaneError::storage("无法写入 " + entry.string() +
                               "：程序路径含有自启动项无法表示的字符");
  }
  try {
    // A missing autostart folder is created readable only by the owner, while the entry file
    // itself gets mode 0644.
    createDirectories(directory_, 0700);
    writeFileAtomically(entry, text, {.newFileMode = 0644});
  } catch (const std::system_error& error) {
    throwStorage(entry, error);
  }
}

std::string AutostartLoginItem::desktopEntry(const std::filesystem::path& executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=ORVANE Ruzezuv\n"
         "Comment=ORVANE 键盘的灯光、配置档、固件与诊断\n"
         "Exec=" +
         execArgument(executable.string()) +
         " --background\n"
         "Icon=" +
         std::string(kApplicationIdentifier) +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string AutostartLoginItem::execArgument(std::string_view argument) {
  // Rejected before any output is built, so the caller never gets a half-escaped value.
  if (!unicode::isValidUtf8(argument))
    throw std::invalid_argument("an Exec argument must be UTF-8");
  // The Exec rules first: quoting and field codes.
  const bool quoted =
      argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string exec;
  if (quoted) exec += '"';
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    // Tab, newline and carriage return pass here and become string escapes in the second pass; any
    // other byte below 0x20, and DEL, throws.
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) {
      throw std::invalid_argument("an Exec argument cannot hold control characters");
    }
    // These four characters are all in kReserved, so they only ever occur inside quotes, where the
    // backslash keeps them literal.
    if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
    // Doubled whether or not the argument is quoted, because '%' is not reserved. For example,
    // "50%" becomes "50%%" with no quotes.
    if (c == '%') exec += '%';
    exec += c;
  }
  if (quoted) exec += '"';
  // Then the value is written as a string, whose escapes the reader undoes
  // before it applies the Exec rules.
  std::string value;
  // Each backslash is doubled again here. For example, a\b is quoted in the first pass as "a\\b"
  // and written as "a\\\\b", which the reader turns back into the first-pass form.
  for (const char c : exec) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

}  // namespace orvane
