/*
 * Implements the test helpers. FakeService records each request under a mutex, then hands it to
 * the test's answer. fakeRoutes builds RouteDependencies where every route throws, except the
 * direct one when given. runTool calls runOrvane in-process with string streams, while runBinary
 * starts the built executable. isolatedEnvironment maps HOME, the XDG directories and TMPDIR under
 * one directory.
 */
#include "ToolTestSupport.hpp"

#include <gtest/gtest.h>

#include "OrvaneControl/ControlClientError.hpp"
#include "Output/CLIError.hpp"

namespace orvane::testing {

FakeService::FakeService(Answer answer) : shared_(std::make_shared<Shared>()) {
  // The lambda holds its own copy of `shared_`, so the request log lives as long as the
  // LocalControl keeps the lambda.
  control_ = std::make_shared<LocalControl>(
      [shared = shared_, answer = std::move(answer)](
          const ControlRequest& request, const LocalControl::Send& send, std::stop_token) {
        {
          std::lock_guard lock(shared->mutex);
          shared->requests.push_back(request);
        }
        // Called after the lock is released, so an answer that calls `requests()` does not
        // deadlock on the non-recursive mutex.
        answer(request, send);
      },
      nullptr, std::vector<LocalControl::Task>{});
}

std::vector<ControlRequest> FakeService::requests() const {
  std::lock_guard lock(shared_->mutex);
  // Returns a copy taken under the lock, safe to read while requests keep arriving.
  return shared_->requests;
}

RouteDependencies fakeRoutes(std::shared_ptr<LocalControl> direct) {
  RouteDependencies dependencies;
  dependencies.connect = [](const std::string&, ControlClient::Timeout,
                            const std::optional<std::string>&) -> std::unique_ptr<ControlClient> {
    // Every connection attempt fails as unavailable, so route resolution never finds a running
    // application.
    throw ControlClientError::unavailable();
  };
  dependencies.localControl = [direct](const SharedLocations&) {
    // With no direct control given, choosing the direct route throws `failed` instead of returning
    // null.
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
  // An empty input stream, so any read of standard input sees end of input at once.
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
  // The tool path becomes the first element of the command, followed by the arguments.
  std::vector<std::string> command{ORVANE_TOOL_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runProgram(command, environment);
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
    // Every call with the same directory gets the same path, e.g. "tarok75" and "denied" runs in
    // one test both use directory/simulation.
    environment["ORVANE_DATA_DIR"] = (directory / "simulation").string();
  }
  return environment;
}

std::string repeated(std::string_view unit, std::size_t count) {
  std::string text;
  // A count of 0 gives an empty string.
  for (std::size_t index = 0; index < count; ++index) text += unit;
  return text;
}

bool contains(const std::string& text, const std::string& piece) {
  // An empty piece is always found.
  return text.find(piece) != std::string::npos;
}

}  // namespace orvane::testing
