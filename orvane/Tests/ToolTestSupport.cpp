#include "ToolTestSupport.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace orvane::testing
