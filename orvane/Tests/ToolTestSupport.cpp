#include "ToolTestSupport.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "OrvaneControl/ControlClientError.hpp"
#include "Output/CLIError.hpp"

namespace orvane::testing {

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-tool-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

FakeService::FakeService(Answer answer) : shared_(std::make_shared<Shared>()) {
  control_ = std::make_shared<LocalControl>(
      [shared = shared_, answer = std::move(answer)](
          const ControlRequest& request, const LocalControl::Send& send, std::stop_token) {
        {
          std::lock_guard lock(shared->mutex);
          shared->requests.push_back(request);
        }
        answer(request, send);
      },
      nullptr, std::vector<LocalControl::Task>{});
}

std::vector<ControlRequest> FakeService::requests() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->requests;
}

RouteDependencies fakeRoutes(std::shared_ptr<LocalControl> direct) {
  RouteDependencies dependencies;
  dependencies.connect = [](const std::string&, ControlClient::Timeout,
                            const std::optional<std::string>&) -> std::unique_ptr<ControlClient> {
    throw ControlClientError::unavailable();
  };
  dependencies.localControl = [direct](const SharedLocations&) {
    if (!direct) throw CLIError::failed("test: no direct route");
    return direct;
  };
  dependencies.launchApp = [] { throw CLIError::appUnavailable("test: no launch"); };
  dependencies.waitForApp =
      [](const std::string&, ControlClient::Timeout,
         const std::optional<std::string>&) -> std::unique_ptr<ControlClient> {
    throw CLIError::appUnavailable("test: no app");
  };
  return dependencies;
}

Run runTool(const std::vector<std::string>& arguments, const RouteDependencies& dependencies,
            EnvironmentVariables environment) {
  std::istringstream input;
  std::ostringstream output;
  std::ostringstream error;
  ToolContext context{std::move(environment), input, output, error, std::nullopt};
  Run run;
  run.status = runOrvane(arguments, context, dependencies);
  run.output = output.str();
  run.error = error.str();
  return run;
}

Run runBinary(const std::vector<std::string>& arguments, const EnvironmentVariables& environment) {
#ifndef ORVANE_TOOL_PATH
  ADD_FAILURE() << "the tool was not built";
  return {};
#else
  TemporaryDirectory streams;
  const std::string out = streams.file("stdout");
  const std::string err = streams.file("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program = ORVANE_TOOL_PATH;
  std::vector<std::string> argumentTexts{program};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : argumentTexts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentTexts;
  for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : environmentTexts) envp.push_back(text.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  const int rc = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Run run;
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return run;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto read = [](const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  run.output = read(out);
  run.error = read(err);
  return run;
#endif
}

EnvironmentVariables isolatedEnvironment(const std::filesystem::path& directory,
                                         const std::optional<std::string>& simulation) {
  EnvironmentVariables environment{
      {"HOME", (directory / "home").string()},
      {"XDG_DATA_HOME", (directory / "data").string()},
      {"XDG_CONFIG_HOME", (directory / "config").string()},
      {"XDG_RUNTIME_DIR", (directory / "runtime").string()},
      {"TMPDIR", directory.string()},
  };
  if (simulation) {
    environment["ORVANE_SIMULATION"] = *simulation;
    environment["ORVANE_DATA_DIR"] = (directory / "simulation").string();
  }
  return environment;
}

}  // namespace orvane::testing
