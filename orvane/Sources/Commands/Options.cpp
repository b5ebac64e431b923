/*
 * Registers and checks the option groups that the subcommands share, and provides the helpers that
 * add integer and text options. The add() calls happen while the parser is built, and the
 * validate() calls run once the parser has filled the fields.
 */
#include "Commands/Options.hpp"

#include <CLI/CLI.hpp>

#include "OrvaneCore/Support/UnicodeText.hpp"
#include "Support/DecimalInteger.hpp"

namespace orvane {

void KeyboardOption::add(CLI::App& command) {
  addTextOption(command, "-k,--keyboard", keyboard,
                "键盘 ID（orvane keyboards 列出）；不填时使用唯一连接的键盘。");
}

void KeyboardOption::validate() const { validateLength(keyboard, "--keyboard", 64); }

void OutputOptions::add(CLI::App& command) { command.add_flag("--json", json, "输出 JSON。"); }

void ConnectionOptions::add(CLI::App& command) {
  addTextOption(command, "--socket", socket,
                "控制 socket 路径（测试用）。指定后只连这个 socket，不直连键盘。");
  // The socket option is still parsed but sits in the hidden group, so the ordinary help skips it.
  command.get_option("--socket")->group(kHiddenOptionGroup);
  command.add_flag("--via-app", viaApp,
                   "ORVANE Ruzezuv 没在运行时先在后台启动它，再经由它执行（默认直接连接键盘）。");
  command.add_flag("--direct", direct, "不经由 ORVANE Ruzezuv，直接连接键盘（排查用）。");
  command.add_flag("--no-launch", noLaunch,
                   "只经由运行中的 ORVANE Ruzezuv：它没在运行时直接报错，不启动它，也不直连键盘。");
}

void ConnectionOptions::validate() const {
  // The three flags are summed as integers: two or more set is refused, while none or one is
  // accepted.
  if (int{viaApp} + int{direct} + int{noLaunch} >= 2) {
    throw CLI::ValidationError("--via-app、--direct、--no-launch 只能选一个");
  }
}

void validateLength(const std::optional<std::string>& value, std::string_view label,
                    std::size_t limit) {
  if (!value) return;
  // Counts characters rather than bytes, so CJK text of 64 characters passes a limit of 64 even
  // though it takes more bytes.
  const std::size_t count = unicode::characterCount(*value);
  if (count <= limit) return;
  throw CLI::ValidationError(std::string(label) + " 过长（" + std::to_string(count) +
                             " 个字符，最多 " + std::to_string(limit) + " 个）");
}

void addIntegerOption(CLI::App& command, const std::string& name,
                      std::optional<std::int64_t>& target, const std::string& help) {
  // The value is taken as a string and parsed here rather than by CLI11, so only the forms
  // parseDecimalInteger accepts get through.
  command
      .add_option_function<std::string>(
          name,
          [&target](const std::string& value) {
            // The check below has already refused anything else.
            target = parseDecimalInteger(value);
          },
          help)
      ->check(CLI::Validator(
          [](std::string& value) {
            // An empty string accepts the value; any other text is the error CLI11 reports.
            return parseDecimalInteger(value) ? std::string()
                                              : "must be a decimal integer: " + value;
          },
          ""))
      ->type_name("INTEGER");
}

void addTextOption(CLI::App& command, const std::string& name, std::optional<std::string>& target,
                   const std::string& help) {
  // Any text is stored unchanged, an empty one included; length limits come later, from
  // validateLength.
  command
      .add_option_function<std::string>(
          name, [&target](const std::string& value) { target = value; }, help)
      ->type_name("TEXT");
}

}  // namespace orvane
