#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Commands/ToolCommand.hpp"

namespace orvane {

// The value of --brightness: 0-4, or one of the brightness names
// (LightingText::brightnessNames).
struct BrightnessArgument {
  std::int64_t value = 0;

  // The names compared exactly, else a decimal integer in 0-4; none for
  // anything else (an empty text included).
  static std::optional<BrightnessArgument> parse(std::string_view text);
  // Every value offered for completion, in order.
  static const std::vector<std::string>& allValues();
  // The names from level 0 to 4 with `separator` between them.
  static std::string names(std::string_view separator);
};

// orvane profile <profile>: makes an onboard profile (counted from 1) active.
class ProfileCommand final : public ToolCommand {
 public:
  CLI::App& add(CLI::App& parent) override;
  void validate() const override;
  void run(const CommandEnvironment& environment) override;

  std::optional<std::int64_t> profile;
  KeyboardOption keyboard;
  OutputOptions output;
  ConnectionOptions connection;
};

// orvane set: writes the given lighting and sleep settings into one profile.
class SetCommand final : public ToolCommand {
 public:
  CLI::App& add(CLI::App& parent) override;
  // At least one setting; --effect and --color at most 64 characters.
  void validate() const override;
  void run(const CommandEnvironment& environment) override;

  ControlParams params() const;

  std::optional<std::int64_t> profile;
  std::optional<std::string> effect;
  std::optional<BrightnessArgument> brightness;
  std::optional<std::int64_t> speed;
  std::optional<std::string> color;
  std::optional<std::int64_t> sleep;
  std::optional<std::int64_t> deepSleep;
  KeyboardOption keyboard;
  OutputOptions output;
  ConnectionOptions connection;
};

// orvane preset apply <preset>: loads a saved preset into one profile.
class PresetApplyCommand final : public ToolCommand {
 public:
  // Adds the group "preset" with its only subcommand "apply".
  CLI::App& add(CLI::App& parent) override;
  // The preset's name or ID at most 256 characters.
  void validate() const override;
  void run(const CommandEnvironment& environment) override;

  std::optional<std::string> preset;
  std::optional<std::int64_t> profile;
  KeyboardOption keyboard;
  OutputOptions output;
  ConnectionOptions connection;
};

}  // namespace orvane
