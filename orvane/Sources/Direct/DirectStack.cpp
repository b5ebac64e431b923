#include "Direct/DirectStack.hpp"

#include <pwd.h>
#include <unistd.h>

#include "Output/CLIError.hpp"

namespace orvane {

ControlFailure inputMonitoringFailure(InputMonitoringStatus status) {
  std::string message = status == InputMonitoringStatus::denied ? "没有「输入监控」权限"
                                                                : "还没有授予「输入监控」权限";
  // The platform's permission is the udev rule that lets the logged-in user
  // open the keyboards' hidraw nodes; it is the same for every program the
  // user runs, the terminal and AI clients alike.
  message +=
      "：ORVANE Ruzezuv 没在运行时，orvane 直接连接键盘，需要 udev 规则 70-orvane-ruzezuv.rules "
      "允许当前用户读写键盘（装到 /etc/udev/rules.d/ 后重新插拔键盘）";
  message += "；也可以先打开 ORVANE Ruzezuv，命令会经由它执行";
  return ControlFailure("accessDenied", std::move(message));
}

std::filesystem::path UserDirectories::signals(const SharedLocations& locations,
                                               const EnvironmentVariables& environment) {
  if (!locations.isSimulating()) {
    if (auto runtime = SharedLocations::variable(environment, "XDG_RUNTIME_DIR")) {
      std::filesystem::path directory(*runtime);
      if (directory.is_absolute()) return directory / "OrvaneRuzezuv" / "signals";
    }
  }
  return locations.dataDirectory / "signals";
}

std::filesystem::path UserDirectories::preferences(const EnvironmentVariables& environment) {
  if (auto config = SharedLocations::variable(environment, "XDG_CONFIG_HOME")) {
    std::filesystem::path directory(*config);
    if (directory.is_absolute()) return directory / "OrvaneRuzezuv";
  }
  std::filesystem::path home;
  if (auto value = SharedLocations::variable(environment, "HOME")) {
    home = *value;
  } else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) {
    home = entry->pw_dir;
  }
  return home / ".config" / "OrvaneRuzezuv";
}

std::shared_ptr<LocalControl> buildDirectStack(const SharedLocations&) {
  throw CLIError::failed("直接连接键盘还不可用");
}

}  // namespace orvane
