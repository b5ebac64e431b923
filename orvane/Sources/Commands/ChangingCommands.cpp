/*
 * Defines the three subcommands that change a keyboard (profile, set and preset apply) and the
 * parser of the --brightness value. Each command's add() registers its own options next to the
 * shared keyboard, output and connection groups. Its validate() checks those groups and its own
 * limits after parsing. Its run() copies the parsed optionals into a ControlParams and passes
 * them, with one ControlMethod, to perform(), which goes through runCommand. Options left out stay
 * empty in the params, so only the given settings are sent.
 */
#include "Commands/ChangingCommands.hpp"

#include <CLI/CLI.hpp>

#include "OrvaneCore/Support/Joined.hpp"
#include "OrvanePresentation/LightingText.hpp"
#include "Output/ResultText.hpp"
#include "Support/DecimalInteger.hpp"

namespace orvane {

namespace {

// Registers -p/--profile as a decimal integer option for set and preset apply; the profile command
// takes its number as a positional argument instead.
void addProfileOption(CLI::App& command, std::optional<std::int64_t>& target,
                      const std::string& help) {
  addIntegerOption(command, "-p,--profile", target, help);
}

// The highest numeric brightness level is one less than the number of brightness names, so numbers
// and names cover the same levels; with five names it is 4.
constexpr auto kHighestLevel = static_cast<std::int64_t>(LightingText::brightnessNames.size()) - 1;

// Sends one request with `method` and `params` over the resolved route and prints the result with
// ResultText::message, as text or JSON; runCommand prints any CLIError and rethrows it as
// CLI::RuntimeError.
void perform(const CommandEnvironment& environment, const ConnectionOptions& connection, bool json,
             ControlMethod method, const ControlParams& params) {
  runCommand(environment, connection, json, ResultText::message,
             [&](const CommandRoute& route) { return route.perform(method, params); });
}

}  // namespace

// Names are tried before numbers, each by exact comparison, and a name's index in the list is its
// level.
std::optional<BrightnessArgument> BrightnessArgument::parse(std::string_view text) {
  const auto& names = LightingText::brightnessNames;
  for (std::size_t level = 0; level < names.size(); ++level) {
    if (text == names[level]) return BrightnessArgument{static_cast<std::int64_t>(level)};
  }
  // A number counts only inside 0…kHighestLevel: "5" and "-1" give none, as does any text
  // parseDecimalInteger refuses.
  auto number = parseDecimalInteger(text);
  if (number && *number >= 0 && *number <= kHighestLevel) return BrightnessArgument{*number};
  return std::nullopt;
}

const std::vector<std::string>& BrightnessArgument::allValues() {
  // Built once on the first call: first the numeric levels "0"…"4", then the names, which is the
  // order shown in the option's type hint.
  static const std::vector<std::string> values = [] {
    std::vector<std::string> all;
    for (std::int64_t level = 0; level <= kHighestLevel; ++level)
      all.push_back(std::to_string(level));
    for (const auto name : LightingText::brightnessNames) all.emplace_back(name);
    return all;
  }();
  return values;
}

std::string BrightnessArgument::names(std::string_view separator) {
  const auto& names = LightingText::brightnessNames;
  // Copies the names into a vector of strings to pass them to joined.
  return joined(std::vector<std::string>(names.begin(), names.end()), separator);
}

CLI::App& ProfileCommand::add(CLI::App& parent) {
  CLI::App& command = *parent.add_subcommand("profile", "切换到板载配置档 1、2 或 3。");
  // Only the decimal form is checked here; addIntegerOption puts no bound on the profile number.
  addIntegerOption(command, "profile", profile, "配置档编号（1 起）。");
  command.get_option("profile")->required();
  keyboard.add(command);
  output.add(command);
  connection.add(command);
  return command;
}

void ProfileCommand::validate() const {
  keyboard.validate();
  connection.validate();
}

void ProfileCommand::run(const CommandEnvironment& environment) {
  // Only keyboard and profile are filled; every other field of ControlParams keeps its default.
  ControlParams params;
  params.keyboard = keyboard.keyboard;
  params.profile = profile;
  perform(environment, connection, output.json, ControlMethod::activateProfile, params);
}

CLI::App& SetCommand::add(CLI::App& parent) {
  CLI::App& command = *parent.add_subcommand(
      "set", "修改配置档的灯效、亮度、速度、颜色或休眠时间（只写指定的项）。");
  command.footer(
      "例：orvane set --effect 呼吸 --brightness 高；orvane set --color #FF7200；orvane set "
      "--profile 3 --sleep 0");
  addProfileOption(command, profile, "配置档编号（1 起）；不填时修改当前配置档。");
  addTextOption(command, "--effect", effect,
                "灯效名，中文或英文，例如「呼吸」或 Breathing（orvane effects 列出可选项）。");
  // The callback stores whatever parse returns. The validator runs the same parse first, so a
  // value that reaches the callback always yields a level.
  command
      .add_option_function<std::string>(
          "--brightness",
          [this](const std::string& value) { brightness = BrightnessArgument::parse(value); },
          "亮度：0–4，或 " + BrightnessArgument::names(" / ") + "。")
      ->check(CLI::Validator(
          [](std::string& value) {
            // An empty string tells CLI11 the value is accepted; any other string is the error it
            // reports.
            return BrightnessArgument::parse(value)
                       ? std::string()
                       : "must be 0-4 or " + BrightnessArgument::names("/") + ": " + value;
          },
          "{" + joined(BrightnessArgument::allValues(), ",") + "}"))
      ->type_name("LEVEL");
  addIntegerOption(command, "--speed", speed, "灯效速度：1（最慢）到 5（最快）。");
  addTextOption(command, "--color", color, "颜色：#RRGGBB，或 random（随机颜色）。");
  addIntegerOption(command, "--sleep", sleep, "休眠时间（秒）：0 为不休眠，否则 30–300。");
  addIntegerOption(command, "--deep-sleep", deepSleep,
                   "深度休眠时间（分钟）：0 为不休眠，否则 15–300。");
  keyboard.add(command);
  output.add(command);
  connection.add(command);
  return command;
}

void SetCommand::validate() const {
  keyboard.validate();
  connection.validate();
  // With no setting there would be nothing to write, so at least one is required; --profile alone
  // does not count.
  if (!effect && !brightness && !speed && !color && !sleep && !deepSleep) {
    throw CLI::ValidationError(
        "至少指定一项：--effect、--brightness、--speed、--color、--sleep 或 --deep-sleep");
  }
  validateLength(effect, "--effect", 64);
  validateLength(color, "--color", 64);
}

// Brightness is the only field that is converted, unwrapped to its level. Each other optional
// passes as it is, empty when its option was absent.
ControlParams SetCommand::params() const {
  ControlParams params;
  params.keyboard = keyboard.keyboard;
  params.profile = profile;
  params.effect = effect;
  if (brightness) params.brightness = brightness->value;
  params.speed = speed;
  params.color = color;
  params.sleepSeconds = sleep;
  params.deepSleepMinutes = deepSleep;
  return params;
}

void SetCommand::run(const CommandEnvironment& environment) {
  perform(environment, connection, output.json, ControlMethod::update, params());
}

CLI::App& PresetApplyCommand::add(CLI::App& parent) {
  // The "preset" group has no options and no run of its own; only its "apply" child is filled.
  CLI::App& group = *parent.add_subcommand("preset", "使用本机保存的灯光预设。");
  CLI::App& command =
      *group.add_subcommand("apply", "把预设载入配置档（与菜单栏的「载入预设」相同）。");
  addTextOption(command, "preset", preset, "预设名称或 ID（orvane presets 列出）。");
  command.get_option("preset")->required();
  addProfileOption(command, profile, "配置档编号（1 起）；不填时载入当前配置档。");
  keyboard.add(command);
  output.add(command);
  connection.add(command);
  return command;
}

void PresetApplyCommand::validate() const {
  keyboard.validate();
  connection.validate();
  // A preset name or ID may have up to 256 characters, more than the 64 allowed for the other text
  // options.
  validateLength(preset, "预设名称", 256);
}

void PresetApplyCommand::run(const CommandEnvironment& environment) {
  // Fills only keyboard, profile and preset; the preset is resolved on the other side of the
  // route.
  ControlParams params;
  params.keyboard = keyboard.keyboard;
  params.profile = profile;
  params.preset = preset;
  perform(environment, connection, output.json, ControlMethod::applyPreset, params);
}

}  // namespace orvane
