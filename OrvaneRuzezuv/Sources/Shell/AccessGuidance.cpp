/*
 * Builds the text of the access guidance. make strips comments and blank lines from the carried
 * rule, then picks install commands by where the installed rule lies, and always ends them with
 * the udev reload and trigger. installedRulePath and isReadByUdev locate the installed file and
 * test its directory against udev's rule directories.
 */
#include "Shell/AccessGuidance.hpp"

#include <array>

#include "OrvaneCore/Support/ShellQuoted.hpp"

namespace orvane {
namespace {

constexpr std::string_view kReload = "sudo udevadm control --reload\n";
// Applies the rule to keyboards already plugged in; replugging does too.
constexpr std::string_view kTrigger = "sudo udevadm trigger --subsystem-match=hidraw\n";

}  // namespace

AccessGuidance AccessGuidance::make(std::string_view ruleFile,
                                    const std::optional<std::filesystem::path>& installedRule) {
  AccessGuidance guidance;
  while (!ruleFile.empty()) {
    const auto end = ruleFile.find('\n');
    std::string_view line = ruleFile.substr(0, end);
    // A last line without '\n' is still taken whole; each kept line gets its own '\n' below.
    ruleFile.remove_prefix(end == std::string_view::npos ? ruleFile.size() : end + 1);
    const auto first = line.find_first_not_of(" \t\r");
    // Drops blank lines and lines whose first non-blank character is '#', indented comments
    // included.
    if (first == std::string_view::npos || line[first] == '#') continue;
    guidance.rule.append(line).push_back('\n');
  }

  const std::string destination = "/etc/udev/rules.d/" + std::string(kRuleName);
  // Already in a directory udev reads: no copy command, only reload and trigger.
  if (installedRule && isReadByUdev(*installedRule)) {
    guidance.installed = true;
  } else if (installedRule) {
    // Installed elsewhere: copies the file with mode 644 into /etc/udev/rules.d, both paths
    // shell-quoted.
    guidance.commands = "sudo install -m 644 " + shellQuoted(installedRule->string()) + " " +
                        shellQuoted(destination) + "\n";
  } else {
    // The quoted delimiter keeps the shell from expanding anything inside.
    guidance.commands = "sudo tee " + shellQuoted(destination) + " > /dev/null <<'RULE'\n" +
                        guidance.rule + "RULE\n";
  }
  // Reload comes before trigger in every branch, so the trigger applies the rule set just loaded.
  guidance.commands.append(kReload).append(kTrigger);
  return guidance;
}

std::filesystem::path AccessGuidance::installedRulePath(
    const std::filesystem::path& executableDirectory) {
  // For example, /usr/lib/orvane-ruzezuv gives /usr/lib/udev/rules.d/70-orvane-ruzezuv.rules.
  return executableDirectory.parent_path() / "udev" / "rules.d" / std::string(kRuleName);
}

bool AccessGuidance::isReadByUdev(const std::filesystem::path& file) {
  static constexpr std::array<std::string_view, 5> kDirectories{
      "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
      "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
  // Normalized first, so "/etc/udev/./rules.d/x" matches. The comparison is exact, so a file in a
  // subdirectory of a rule directory does not count.
  const std::string directory = file.lexically_normal().parent_path().string();
  for (const auto candidate : kDirectories) {
    if (directory == candidate) return true;
  }
  return false;
}

}  // namespace orvane
