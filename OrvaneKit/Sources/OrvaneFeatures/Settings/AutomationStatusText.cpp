/*
 * Formats parts of an AutomationEntriesSnapshot into the automation tab's status lines and builds
 * the two texts offered for copying. Each variant status becomes text through std::visit with one
 * lambda per alternative. Because std::visit needs every lambda to return the same type, the
 * branches that return a bare literal wrap it in std::string. The copyable command quotes the
 * launch path always and quotes each argument only when it is not a plain word. The configuration
 * snippet puts both into JSON unchanged.
 */
#include "OrvaneFeatures/Settings/AutomationStatusText.hpp"

#include <algorithm>
#include <vector>

#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneCore/Support/ShellQuoted.hpp"
#include "OrvaneFeatures/Support/DateText.hpp"
#include "OrvanePresentation/DomainLabels.hpp"

namespace orvane::AutomationStatusText {

namespace {

// A word the shell takes as it stands.
bool isPlainWord(std::string_view word) {
  // An empty word is not plain, so it is quoted and stays a separate argument rather than
  // disappearing from the command line. The characters allowed here are letters, digits and - _ .
  // / = :.
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '/' || c == '=' || c == ':';
  });
}

}  // namespace

std::string activityDateText(Date date, Date now) {
  const std::string time = DateText::shortTime(date);
  // Any other day, including one in another year, shows only month, day and time.
  if (DateText::isSameDay(date, now)) return "今天 " + time;
  return DateText::monthDay(date) + " " + time;
}

std::string activitySummary(const AutomationEntriesSnapshot& snapshot, AutomationEntry entry,
                            Date now) {
  const AutomationEntryActivity& activity = snapshot.activity[entry];
  // Without a last call the count is not shown at all.
  if (!activity.lastCall) return "还没有调用";
  const AutomationCall& call = *activity.lastCall;
  return "最近：" + activityDateText(call.date, now) + " · " + call.operation + " · " +
         (call.route == AutomationRoute::viaApp ? "经由 App" : "命令行直连") + " · " +
         (call.succeeded ? "成功" : "失败") + "（共 " + std::to_string(activity.count) + " 次）";
}

std::string endpointSummary(const AutomationEntriesSnapshot& snapshot) {
  using Status = ControlEndpointStatus;
  return std::visit(
      Overloaded{
          [](const Status::Listening& s) { return "正在监听 " + s.path; },
          [](const Status::ServedByAnotherInstance& s) {
            return "另一个 ORVANE Ruzezuv 实例正在服务 " + s.path;
          },
          [](const Status::Unavailable& s) { return "无法监听 " + s.path + "：" + s.reason; },
          [](const Status::Off&) {
            // The explicit std::string keeps this branch's return type equal to the others, which
            // return concatenated std::strings.
            return std::string("没有开启控制 socket（模拟模式下没有指定）");
          },
      },
      snapshot.endpoint.value);
}

std::string commandLineToolSummary(const AutomationEntriesSnapshot& snapshot) {
  using Status = CommandLineToolStatus;
  return std::visit(Overloaded{
                        [](const Status::LinkedToBundledTool& s) {
                          return "已安装：" + s.path + "（链接到本 App 自带的 orvane）";
                        },
                        [](const Status::Standalone& s) { return "已独立安装：" + s.path; },
                        [](const Status::Other& s) { return s.path + " 指向 " + s.target; },
                        [](const Status::NotInstalled&) {
                          return std::string("未安装。安装后可以在终端里直接运行 orvane");
                        },
                    },
                    snapshot.commandLineTool.value);
}

std::string registrationSummary(const AutomationEntriesSnapshot& snapshot, MCPClient client) {
  const auto found = snapshot.registrations.find(client);
  // A client with no record reads the same as NotRegistered.
  if (found == snapshot.registrations.end()) return "未添加";
  using Registration = MCPClientRegistration;
  return std::visit(
      Overloaded{
          [](const Registration::Registered& r) { return "已添加（" + r.command + "）"; },
          [](const Registration::Unreadable& r) { return "配置无法读取：" + r.reason; },
          [&](const Registration::ClientNotInstalled&) {
            // The lambda captures client, because the alternative itself carries no name to show.
            return "没有找到 " + std::string(displayName(client));
          },
          [](const Registration::NotRegistered&) { return std::string("未添加"); },
      },
      found->second.value);
}

std::optional<std::string> claudeCodeCommand(const AutomationEntriesSnapshot& snapshot) {
  if (!snapshot.launch) return std::nullopt;
  std::string command =
      "claude mcp add --scope user orvane -- " + shellQuoted(snapshot.launch->command);
  for (const std::string& argument : snapshot.launch->arguments) {
    command += " " + (isPlainWord(argument) ? argument : shellQuoted(argument));
  }
  return command;
}

std::optional<std::string> claudeDesktopSnippet(const AutomationEntriesSnapshot& snapshot) {
  if (!snapshot.launch) return std::nullopt;
  // Arguments go in exactly as given; escaping them is left to the JSON writer.
  Json server = Json::object();
  server["command"] = snapshot.launch->command;
  server["args"] = Json::array();
  for (const std::string& argument : snapshot.launch->arguments) {
    server["args"].push_back(argument);
  }
  Json root = Json::object();
  root["mcpServers"]["orvane"] = std::move(server);
  return writeJson(root, JsonStyle::pretty, JsonSlashes::plain);
}

std::string shortcutsExampleCall() {
  // The call is assembled from the three bus constants. The trailing '' passes one empty string as
  // the method's only argument.
  return "gdbus call --session --dest " + std::string(kShortcutsBusName) + " --object-path " +
         std::string(kShortcutsObjectPath) + " --method " + std::string(kShortcutsInterface) +
         ".GetKeyboardStatus ''";
}

}  // namespace orvane::AutomationStatusText
