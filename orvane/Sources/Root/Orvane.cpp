/*
 * Builds the CLI11 command tree for orvane, runs the chosen subcommand and maps every outcome to
 * an exit status. Each ToolCommand adds its own subcommand to the root and is registered under the
 * CLI::App it returns. After parsing, the innermost chosen subcommand is looked up in that map,
 * validated, then run with the context and route dependencies. A custom formatter hides the hidden
 * option group and supplies the usage line that follows argument errors. The two-argument
 * runOrvane wraps this with the live routes and clears the process-wide LocalControlCache when it
 * returns.
 */
#include "Root/Orvane.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <ostream>

#include "Commands/ChangingCommands.hpp"
#include "Commands/DoctorCommand.hpp"
#include "Commands/Options.hpp"
#include "Commands/ReadingCommands.hpp"
#include "Commands/ToolCommand.hpp"
#include "Commands/WatchVersionCommands.hpp"
#include "Direct/LocalControl.hpp"
#include "MCP/MCPServerCommand.hpp"
#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneCore/Support/PlainText.hpp"
#include "Output/CommandOutput.hpp"

namespace orvane {

namespace {

constexpr const char* kAbstract = "读取和设置 ORVANE 键盘。";
// The platform's permission for the direct route is the udev rule that lets
// the logged-in user open the keyboards.
constexpr const char* kDiscussion =
    "ORVANE Ruzezuv 在运行时，命令经由它执行；没在运行时直接连接键盘，此时需要 udev 规则 "
    "70-orvane-ruzezuv.rules 允许当前用户读写键盘（装到 /etc/udev/rules.d/ 后重新插拔键盘）。"
    "加 --via-app 改为先在后台启动 App。`orvane doctor` 显示当前会走哪条路。\n"
    "不填 --keyboard 时使用唯一连接的键盘，不填 --profile 时修改当前配置档。";

// Gives the failure message the usage line of the command in error, and
// leaves the hidden options out of the help.
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_group(std::string group, bool isPositional,
                         std::vector<const CLI::Option*> options) const override {
    // Returning an empty string drops the whole group, heading included, from the help output.
    if (group == kHiddenOptionGroup) return {};
    return CLI::Formatter::make_group(std::move(group), isPositional, std::move(options));
  }

  std::string usage(const CLI::App* command) const {
    std::string name;
    // Walks from the command up through its parents, prepending each name, so subcommand "b" of
    // root "a" yields "a b" for the usage line.
    for (const CLI::App* app = command; app != nullptr; app = app->get_parent()) {
      name = app->get_name() + (name.empty() ? "" : " " + name);
    }
    return make_usage(command, name);
  }
};

// The innermost subcommand the command line chose (the root when none).
const CLI::App* chosenCommand(const CLI::App* root) {
  const CLI::App* command = root;
  while (true) {
    auto chosen = command->get_subcommands();
    if (chosen.empty()) return command;
    // At each level only the first chosen subcommand is followed.
    command = chosen.front();
  }
}

// The mcp subcommand: only the connection options; the MCP server runs it.
class MCPCommand final : public ToolCommand {
 public:
  CLI::App& add(CLI::App& parent) override {
    CLI::App& command = *parent.add_subcommand("mcp", kMCPCommandAbstract);
    command.footer(kMCPCommandDiscussion);
    connection_.add(command);
    return command;
  }
  void validate() const override { connection_.validate(); }
  void run(const CommandEnvironment& environment) override {
    const int status = runMCPServer(environment.context, connection_);
    // The status is carried as CLI::RuntimeError, which the root's handler does not count as an
    // argument error. That error goes to root.exit, so the process ends with the server's status.
    if (status != 0) throw CLI::RuntimeError(status);
  }

 private:
  ConnectionOptions connection_;
};

}  // namespace

int runOrvane(const std::vector<std::string>& arguments, const ToolContext& context,
              const RouteDependencies& dependencies) {
  CLI::App root(kAbstract, "orvane");
  root.set_version_flag("--version", "控制协议 v" + std::to_string(ControlProtocol::version));
  auto formatter = std::make_shared<UsageFormatter>();
  root.formatter(formatter);
  // Used by root.exit for the parse errors it prints: the error text, then the usage of the
  // innermost chosen command.
  root.failure_message([formatter](const CLI::App* app, const CLI::Error& error) {
    return std::string(error.what()) + "\n" + formatter->usage(chosenCommand(app));
  });

  std::vector<std::unique_ptr<ToolCommand>> commands;
  commands.push_back(std::make_unique<ReadingCommand>(ReadingCommand::status()));
  commands.push_back(std::make_unique<ReadingCommand>(ReadingCommand::keyboards()));
  commands.push_back(std::make_unique<ReadingCommand>(ReadingCommand::battery()));
  commands.push_back(std::make_unique<ReadingCommand>(ReadingCommand::effects()));
  commands.push_back(std::make_unique<ReadingCommand>(ReadingCommand::presets()));
  commands.push_back(std::make_unique<ProfileCommand>());
  commands.push_back(std::make_unique<SetCommand>());
  commands.push_back(std::make_unique<PresetApplyCommand>());
  commands.push_back(std::make_unique<WatchCommand>());
  commands.push_back(std::make_unique<VersionCommand>());
  commands.push_back(std::make_unique<DoctorCommand>());
  commands.push_back(std::make_unique<MCPCommand>());

  std::map<const CLI::App*, ToolCommand*> registry;
  // The key is the address of the subcommand each command created, which maps a parsed choice back
  // to its ToolCommand.
  for (auto& command : commands) registry[&command->add(root)] = command.get();
  // Set after the subcommands are made, which would otherwise inherit it.
  root.footer(kDiscussion);

  try {
    // CLI11's vector overload of parse takes arguments from the back, so reversing the vector
    // keeps them in command-line order.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    root.parse(reversed);
    const CLI::App* chosen = chosenCommand(&root);
    auto found = registry.find(chosen);
    // The root alone, or a group without its subcommand, shows its help.
    if (found == registry.end()) throw CLI::CallForHelp();
    // validate comes before run, and an exception from either lands in the handlers below.
    found->second->validate();
    found->second->run(CommandEnvironment{context, dependencies});
    return 0;
  } catch (const CLI::ParseError& error) {
    const int code = error.get_exit_code();
    // Help and version arrive as parse errors with the success code, and a command's status
    // arrives as RuntimeError; these go to root.exit. Every other parse error prints its message
    // and the innermost command's usage to the error stream and returns 2.
    const bool argumentError =
        code != static_cast<int>(CLI::ExitCodes::Success) && error.get_name() != "RuntimeError";
    if (argumentError) {
      context.error << std::string(error.what()) + "\n" + formatter->usage(chosenCommand(&root))
                    << std::flush;
      return 2;
    }
    return root.exit(error, context.output, context.error);
  } catch (const CLIError& error) {
    // A command that did not print its own failure (none should).
    printError(error, false, false, context.output, context.error);
    // The status comes from the error itself, not a fixed value.
    return error.exitCode();
  } catch (const std::exception& error) {
    // Any other exception has its text made plain and ends with status 1.
    context.error << std::string("错误：") + plainText(error.what()) + "\n" << std::flush;
    return 1;
  }
}

int runOrvane(const std::vector<std::string>& arguments, const ToolContext& context) {
  // The guard's destructor runs whether the call returns or throws, so direct-route stacks cached
  // during this run are always released.
  struct ReleaseStacks {
    ~ReleaseStacks() { LocalControlCache::process().clear(); }
  } release;
  return runOrvane(arguments, context, RouteDependencies::live(context));
}

}  // namespace orvane
