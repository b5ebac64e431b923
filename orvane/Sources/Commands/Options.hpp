#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace orvane {

// The option groups that the subcommands share. Each is a plain record that
// the argument parser fills; add() registers its options on one subcommand
// and validate() runs after parsing, before the command does anything.

// The group of options that the ordinary help leaves out. CLI11's own way
// of hiding one, the empty group, also takes its name out of parse errors
// (": 1 required TEXT missing"), so the tool's help formatter skips this
// group instead.
inline constexpr const char* kHiddenOptionGroup = "Hidden";

struct KeyboardOption {
  std::optional<std::string> keyboard;

  void add(CLI::App& command);
  void validate() const;
};

struct OutputOptions {
  bool json = false;

  void add(CLI::App& command);
};

struct ConnectionOptions {
  // Hidden from the ordinary help; only this socket is tried when given.
  std::optional<std::string> socket;
  bool viaApp = false;
  bool direct = false;
  bool noLaunch = false;

  void add(CLI::App& command);
  // At most one of --via-app, --direct and --no-launch.
  void validate() const;
};

// Throws CLI::ValidationError "<label> 过长（<n> 个字符，最多 <limit> 个）" when
// `value` has more than `limit` user-perceived characters (grapheme
// clusters, not bytes or code points).
void validateLength(const std::optional<std::string>& value, std::string_view label,
                    std::size_t limit);

// Registers an option whose value is a decimal integer (parseDecimalInteger);
// another value is an argument error.
void addIntegerOption(CLI::App& command, const std::string& name,
                      std::optional<std::int64_t>& target, const std::string& help);

// Registers an option whose text value is stored as given.
void addTextOption(CLI::App& command, const std::string& name, std::optional<std::string>& target,
                   const std::string& help);

}  // namespace orvane
