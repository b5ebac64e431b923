/*
 * Implements orvane doctor, which reports the route commands would take and what that route
 * depends on. diagnose() fills a Report from the shared locations and from resolving a route. It
 * turns any CLIError into the route, problem and input-monitoring fields instead of letting it
 * escape. run() prints the report either as pretty JSON through to_json or as text lines, and
 * exits with status 1 after printing when a problem was recorded.
 */
#include "Commands/DoctorCommand.hpp"

#include <CLI/CLI.hpp>
#include <ostream>

#include "Direct/ToolVersion.hpp"
#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/PlainText.hpp"
#include "Output/CommandOutput.hpp"
#include "Output/ResultText.hpp"

namespace orvane {

// Optional fields are written only when set, so absent ones are left out of the JSON rather than
// written as null; route, cliVersion and dataDirectory always appear.
void to_json(Json& json, const DoctorCommand::Report& report) {
  json = Json::object();
  json["route"] = report.route;
  if (report.socket) json["socket"] = *report.socket;
  if (report.appVersion) json["appVersion"] = *report.appVersion;
  json["cliVersion"] = report.cliVersion;
  if (report.inputMonitoring) json["inputMonitoring"] = *report.inputMonitoring;
  json["dataDirectory"] = report.dataDirectory;
  if (report.simulation) json["simulation"] = *report.simulation;
  if (report.problem) json["problem"] = *report.problem;
}

CLI::App& DoctorCommand::add(CLI::App& parent) {
  CLI::App& command = *parent.add_subcommand(
      "doctor", "显示命令会经由 ORVANE Ruzezuv 还是直接连接键盘，以及权限、位置与版本。");
  output.add(command);
  connection.add(command);
  return command;
}

void DoctorCommand::validate() const { connection.validate(); }

DoctorCommand::Report DoctorCommand::diagnose(const CommandEnvironment& environment) const {
  // Socket, data directory and simulation come from the locations alone, so they are reported even
  // when resolving the route fails.
  const SharedLocations locations(environment.context.environment, connection.socket);
  Report report;
  report.socket = locations.socketPath();
  report.cliVersion = toolControlVersion();
  report.dataDirectory = locations.dataDirectory.string();
  report.simulation = locations.simulation;
  try {
    const CommandRoute route = resolveRoute(environment, connection);
    // A direct route that resolved is reported as input monitoring granted. The route stays at its
    // default "direct", and no app version is requested.
    if (route.isDirect()) {
      report.inputMonitoring = "granted";
      return report;
    }
    report.route = "viaApp";
    // The version request can throw after route has been set to "viaApp"; the catch below then
    // decides the route again.
    report.appVersion = route.perform(ControlMethod::version).version;
  } catch (const CLIError& error) {
    // Only an explicit socket or --no-launch pins the route to the
    // application; otherwise the next command would go direct, also when a
    // running application failed to answer (the problem says why).
    report.route = locations.explicitSocket || connection.noLaunch ? "viaApp" : "direct";
    report.appVersion.reset();
    report.problem = error.message();
    // Only a rejection with code "accessDenied" marks input monitoring as denied. Other failures
    // leave it unset, and the text then has no input-monitoring line.
    if (const auto* rejected = error.as<CLIError::Rejected>();
        rejected && rejected->failure.code == "accessDenied") {
      report.inputMonitoring = "denied";
    }
  }
  return report;
}

std::string DoctorCommand::text(const Report& report) {
  std::vector<std::string> lines;
  // Any route other than "viaApp" is printed as the direct route.
  lines.push_back(report.route == "viaApp" ? "路径：经由 ORVANE Ruzezuv"
                                           : "路径：直接连接键盘（ORVANE Ruzezuv 没在运行）");
  lines.push_back("socket：" + (report.socket ? plainText(*report.socket) : "（无）"));
  lines.push_back("orvane " + plainText(report.cliVersion.app) + " (" +
                  plainText(report.cliVersion.build) + ")，控制协议 v" +
                  std::to_string(ControlProtocol::version));
  if (report.appVersion) {
    lines.push_back("ORVANE Ruzezuv " + plainText(report.appVersion->app) + " (" +
                    plainText(report.appVersion->build) + ")，协议 v" +
                    std::to_string(report.appVersion->protocolVersion));
  }
  if (report.inputMonitoring) {
    // Any value other than "granted" is shown as not allowed.
    lines.push_back(std::string("输入监控：") +
                    (*report.inputMonitoring == "granted" ? "已允许" : "未允许"));
  }
  lines.push_back("数据目录：" + plainText(report.dataDirectory));
  if (report.simulation) lines.push_back("模拟键盘：" + plainText(*report.simulation));
  if (report.problem) lines.push_back("问题：" + plainText(*report.problem));
  std::string text;
  // Joins the lines with line breaks and leaves no trailing one; run() adds the final line break.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
  return text;
}

void DoctorCommand::run(const CommandEnvironment& environment) {
  const Report report = diagnose(environment);
  const std::string printed = output.json ? encodeJSON(report, JsonStyle::pretty) : text(report);
  environment.context.output << printed + "\n" << std::flush;
  // Status 1 is raised only after the report is printed, so a run with a problem still shows its
  // full report.
  if (report.problem) throw CLI::RuntimeError(1);
}

}  // namespace orvane
