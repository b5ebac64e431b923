/*
 * Implements watch, which streams change events until the stream ends or fails, and version, which
 * reports the tool's and the application's versions. watch sends every response through one
 * handler, which prints changes to output and messages to error. The first failure, from the
 * handler or from resolving and reading, is kept in a WatchOutcome and printed only after the
 * stream has stopped. version notes whether the route was direct while it makes the request and
 * uses that when formatting the result.
 */
#include "Commands/WatchVersionCommands.hpp"

#include <CLI/CLI.hpp>
#include <ctime>
#include <mutex>
#include <ostream>

#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/PlainText.hpp"
#include "Output/CommandOutput.hpp"
#include "Output/ResultText.hpp"

namespace orvane {

namespace {

// How a watch ended: no failure, or the one failure that ended it. Written
// by the response handler, read by the command after the stream, each under
// the lock (on the direct route the handler runs beside the command's wait).
class WatchOutcome {
 public:
  void fail(CLIError error) {
    std::lock_guard lock(mutex_);
    // Only the first failure is kept and later ones are dropped, so the printed error is the one
    // that ended the watch.
    if (!failure_) failure_ = std::move(error);
  }
  // Returns a copy, so the caller reads it outside the lock.
  std::optional<CLIError> failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<CLIError> failure_;
};

}  // namespace

std::string WatchCommand::timeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // HH:MM:SS needs 9 bytes with its terminator, well inside the 16 here.
  char text[16] = {};
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

CLI::App& WatchCommand::add(CLI::App& parent) {
  CLI::App& command = *parent.add_subcommand(
      "watch", "持续输出经快捷指令、命令行等自动化入口写入的配置变化（Ctrl-C 结束）。");
  command.footer("菜单栏和主窗口里的修改不在此列。--json 时每个事件一行 JSON。");
  output.add(command);
  connection.add(command);
  return command;
}

void WatchCommand::validate() const { connection.validate(); }

void WatchCommand::run(const CommandEnvironment& environment) {
  const ToolContext& context = environment.context;
  const bool json = output.json;
  WatchOutcome outcome;
  // Prints one response; false ends the watch with its failure stored.
  auto handle = [&](const ControlResponse& response) {
    // A response without ok or without a result ends the watch. When it carries no error, an
    // internalError "监听失败" stands in its place.
    if (!response.ok || !response.result) {
      outcome.fail(CLIError::fromFailure(
          response.error.value_or(ControlFailure("internalError", "监听失败"))));
      return false;
    }
    const ControlResult& result = *response.result;
    // A change goes to output, as one compact JSON line with --json. A result with only a message
    // goes to error, so output holds only events.
    if (result.change) {
      const std::string line = json ? encodeJSON(*result.change, JsonStyle::compact)
                                    : ResultText::watchLine(*result.change, timeOfDay());
      context.output << line + "\n" << std::flush;
    } else if (result.message) {
      context.error << plainText(*result.message) + "\n" << std::flush;
    }
    return true;
  };

  try {
    // No time-out is given, so the watch waits for events indefinitely.
    const CommandRoute route = resolveRoute(environment, connection, std::nullopt);
    if (route.isDirect()) {
      // On the direct route the watch request gets id 1, and stream hands each response to handle.
      route.direct()->stream(ControlRequest(1, ControlMethod::watch, std::nullopt, route.client),
                             handle);
    } else {
      ControlClient& client = *route.app();
      try {
        // Later responses are matched against this request's id.
        const std::int64_t id = client.send(ControlMethod::watch);
        while (true) {
          const ControlResponse response = client.readResponse();
          // id 0 with ok false is the server's answer to a line it did not read.
          if (response.id != id && (response.id != 0 || response.ok)) continue;
          if (!handle(response)) break;
        }
      } catch (const ControlClientError& error) {
        // Client errors are converted to CLIErrors, so the outer catch stores them like any other
        // failure.
        throw CLIError::fromClientError(error);
      }
    }
  } catch (const CLIError& error) {
    outcome.fail(error);
  }
  // The failure may come from the handler or from the catch; either way it is printed only after
  // the stream has stopped.
  if (auto failure = outcome.failure()) {
    printError(*failure, json, true, context.output, context.error);
    throw CLI::RuntimeError(failure->exitCode());
  }
}

CLI::App& VersionCommand::add(CLI::App& parent) {
  CLI::App& command = *parent.add_subcommand("version", "显示命令行与 App 的版本。");
  output.add(command);
  connection.add(command);
  return command;
}

void VersionCommand::validate() const { connection.validate(); }

std::string VersionCommand::text(const ControlResult& result, bool direct) {
  // Without a version, the result's message is printed instead.
  if (!result.version) return ResultText::message(result);
  const ControlVersion& version = *result.version;
  const std::string tool = std::to_string(ControlProtocol::version);
  // On the direct route the version is labelled as orvane's own. Through the application it is
  // labelled as the app's and shown beside the tool's protocol version.
  if (direct) {
    return "orvane " + plainText(version.app) + " (" + plainText(version.build) + ")，控制协议 v" +
           tool + " · 直接连接键盘（ORVANE Ruzezuv 没在运行）";
  }
  return "orvane（控制协议 v" + tool + "）· ORVANE Ruzezuv " + plainText(version.app) + " (" +
         plainText(version.build) + ")，App 协议 v" + std::to_string(version.protocolVersion);
}

void VersionCommand::run(const CommandEnvironment& environment) {
  // Set inside the request callback, which runCommand calls before the text callback, so text()
  // knows the route's kind.
  bool direct = false;
  runCommand(
      environment, connection, output.json,
      [&direct](const ControlResult& result) { return text(result, direct); },
      [&direct](const CommandRoute& route) {
        direct = route.isDirect();
        return route.perform(ControlMethod::version);
      });
}

}  // namespace orvane
