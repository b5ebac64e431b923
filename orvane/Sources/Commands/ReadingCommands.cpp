/*
 * Builds the five read-only subcommands from one class. Each factory supplies the name, the help
 * line, the control method, whether --keyboard applies and the formatter of the result. add(),
 * validate() and run() then act the same for every one of them and differ only by that keyboard
 * flag, while runCommand does the routing and printing.
 */
#include "Commands/ReadingCommands.hpp"

#include <CLI/CLI.hpp>

#include "Output/ResultText.hpp"

namespace orvane {

ReadingCommand::ReadingCommand(std::string name, std::string abstract, ControlMethod method,
                               bool takesKeyboard, Text text)
    : name_(std::move(name)),
      abstract_(std::move(abstract)),
      method_(method),
      takesKeyboard_(takesKeyboard),
      text_(std::move(text)) {}

ReadingCommand ReadingCommand::status() {
  return ReadingCommand("status", "显示电量、连接方式、固件和各配置档的灯光与休眠设置。",
                        ControlMethod::status, true, ResultText::status);
}

ReadingCommand ReadingCommand::keyboards() {
  return ReadingCommand("keyboards", "列出连接的 ORVANE 键盘及其 ID。", ControlMethod::keyboards,
                        false, ResultText::keyboards);
}

ReadingCommand ReadingCommand::battery() {
  return ReadingCommand("battery", "显示无线键盘的电量。", ControlMethod::battery, true,
                        ResultText::message);
}

ReadingCommand ReadingCommand::effects() {
  return ReadingCommand("effects", "列出键盘支持的灯效（不同型号不同）。", ControlMethod::effects,
                        true, ResultText::effects);
}

ReadingCommand ReadingCommand::presets() {
  return ReadingCommand("presets", "列出本机保存的灯光预设。", ControlMethod::presets, false,
                        ResultText::presets);
}

CLI::App& ReadingCommand::add(CLI::App& parent) {
  CLI::App& command = *parent.add_subcommand(name_, abstract_);
  // Without takesKeyboard, --keyboard is never registered, so keyboard_ stays empty and is neither
  // checked nor sent.
  if (takesKeyboard_) keyboard_.add(command);
  output_.add(command);
  connection_.add(command);
  return command;
}

void ReadingCommand::validate() const {
  if (takesKeyboard_) keyboard_.validate();
  connection_.validate();
}

void ReadingCommand::run(const CommandEnvironment& environment) {
  // Stays empty unless takesKeyboard: keyboards and presets then send no params at all, not empty
  // ones.
  std::optional<ControlParams> params;
  if (takesKeyboard_) {
    ControlParams keyboardOnly;
    keyboardOnly.keyboard = keyboard_.keyboard;
    params = keyboardOnly;
  }
  // The lambda captures params by reference; it is fully built before runCommand calls the
  // request.
  runCommand(environment, connection_, output_.json, text_,
             [&](const CommandRoute& route) { return route.perform(method_, params); });
}

}  // namespace orvane
