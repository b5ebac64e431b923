#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// What the access guidance says: the udev rule that lets the user at the
// seat open the hidraw nodes of ORVANE keyboards, and the commands that put
// it in place, for the user to copy into a terminal. Built from the rule the
// program carries and, when the installation laid it out, the installed
// file.
struct AccessGuidance {
  static constexpr std::string_view kRuleName = "70-orvane-ruzezuv.rules";

  // The rule's own lines, without its comments and blank lines.
  std::string rule;
  // The commands, one a line; paths in single quotes.
  std::string commands;
  // The installed rule is where udev reads rules already: the commands only
  // reload and apply them.
  bool installed = false;

  // `ruleFile`: the rule's text. `installedRule`: the file the installation
  // laid out (<prefix>/lib/udev/rules.d/…), when it exists.
  static AccessGuidance make(std::string_view ruleFile,
                             const std::optional<std::filesystem::path>& installedRule);

  // Where an installation beside `executableDirectory`
  // (<prefix>/lib/orvane-ruzezuv) puts the rule: <prefix>/lib/udev/rules.d.
  static std::filesystem::path installedRulePath(const std::filesystem::path& executableDirectory);

  // Whether udev reads rules from the directory that holds `file`.
  static bool isReadByUdev(const std::filesystem::path& file);

  friend bool operator==(const AccessGuidance&, const AccessGuidance&) = default;
};

}  // namespace orvane
