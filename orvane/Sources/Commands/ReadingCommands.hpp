#pragma once

#include <functional>
#include <string>

#include "Commands/ToolCommand.hpp"
#include "OrvaneControl/ControlMethod.hpp"

namespace orvane {

// status, keyboards, battery, effects and presets: one request each, no
// options of their own, the result printed as text or JSON.
class ReadingCommand final : public ToolCommand {
 public:
  using Text = std::function<std::string(const ControlResult&)>;

  // `takesKeyboard`: the command carries --keyboard and sends ControlParams
  // holding only it; otherwise it sends no ControlParams.
  ReadingCommand(std::string name, std::string abstract, ControlMethod method, bool takesKeyboard,
                 Text text);

  static ReadingCommand status();
  static ReadingCommand keyboards();
  static ReadingCommand battery();
  static ReadingCommand effects();
  static ReadingCommand presets();

  CLI::App& add(CLI::App& parent) override;
  void validate() const override;
  void run(const CommandEnvironment& environment) override;

 private:
  std::string name_;
  std::string abstract_;
  ControlMethod method_;
  bool takesKeyboard_;
  Text text_;
  KeyboardOption keyboard_;
  OutputOptions output_;
  ConnectionOptions connection_;
};

}  // namespace orvane
