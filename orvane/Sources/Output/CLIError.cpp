/*
 * Turns control-client failures and service refusals into CLIError values. These carry the
 * user-facing message, the process exit status and the ControlFailure written to JSON output. Each
 * CLIError holds one of three cases, and every accessor dispatches on that case with std::visit.
 */
#include "Output/CLIError.hpp"

#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

// Unavailable and Disconnected map to AppUnavailable (exit 3); path, socket, system, timeout and
// malformed-response errors map to Failed (exit 1).
CLIError CLIError::fromClientError(const ControlClientError& error) {
  return std::visit(
      Overloaded{
          [](const ControlClientError::PathTooLong& e) {
            return failed("socket 路径过长：" + e.path);
          },
          [](const ControlClientError::NotASocket& e) {
            return failed(
                e.path + " 不是 socket，而是被别的文件占用；删除或换一个路径后重启 ORVANE Ruzezuv");
          },
          [](const ControlClientError::System& e) {
            return failed(e.operation + " 失败：" + systemErrorText(e.code));
          },
          [](const ControlClientError::Unavailable&) {
            return appUnavailable("ORVANE Ruzezuv 没有运行");
          },
          [](const ControlClientError::Timeout&) { return failed("等待 ORVANE Ruzezuv 响应超时"); },
          [](const ControlClientError::Disconnected&) {
            return appUnavailable("ORVANE Ruzezuv 关闭了连接（可能已退出）");
          },
          [](const ControlClientError::MalformedResponse&) {
            return failed("ORVANE Ruzezuv 的响应格式不对（App 与命令行版本可能不一致）");
          },
      },
      error.value());
}

// Only the message changes for the too-many-connections code; the code is kept, and the failure
// becomes Rejected, exit 4.
CLIError CLIError::fromFailure(ControlFailure failure) {
  if (failure.code == ControlProtocol::tooManyConnectionsCode) {
    failure.message = "ORVANE Ruzezuv 正在运行，但同时连接它的程序太多，这次没有执行，请稍后再试";
  }
  return rejected(std::move(failure));
}

// The mapping is AppUnavailable 3, Rejected 4, Failed 1.
int CLIError::exitCode() const noexcept {
  return std::visit(Overloaded{
                        [](const AppUnavailable&) { return 3; },
                        [](const Rejected&) { return 4; },
                        [](const Failed&) { return 1; },
                    },
                    value());
}

std::string CLIError::message() const { return describe(value()); }

// For Rejected, each candidate keyboard adds a line of the form "\n  <id>  <name>" after the
// failure message, with no trailing newline.
std::string CLIError::describe(const Case& value) {
  return std::visit(Overloaded{
                        [](const AppUnavailable& e) { return e.message; },
                        [](const Failed& e) { return e.message; },
                        [](const Rejected& e) {
                          std::string text = e.failure.message;
                          if (e.failure.candidates) {
                            for (const auto& keyboard : *e.failure.candidates) {
                              text += "\n  " + keyboard.id + "  " + keyboard.name;
                            }
                          }
                          return text;
                        },
                    },
                    value);
}

// The tool's own failures are given the codes "appUnavailable" and "clientError"; a Rejected
// failure is passed through as the service sent it.
ControlFailure CLIError::output() const {
  return std::visit(
      Overloaded{
          [](const AppUnavailable& e) { return ControlFailure("appUnavailable", e.message); },
          [](const Rejected& e) { return e.failure; },
          [](const Failed& e) { return ControlFailure("clientError", e.message); },
      },
      value());
}

}  // namespace orvane
