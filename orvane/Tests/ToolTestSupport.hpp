#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Direct/LocalControl.hpp"
#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"
#include "Root/Orvane.hpp"
#include "Route/RouteResolver.hpp"

namespace orvane::testing {

// A direct route whose control service is a function the test gives; it
// records every request.
struct FakeService {
  using Answer = std::function<void(const ControlRequest&, const LocalControl::Send&)>;

  explicit FakeService(Answer answer);
  std::shared_ptr<LocalControl> control() const { return control_; }
  std::vector<ControlRequest> requests() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::vector<ControlRequest> requests;
  };
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<LocalControl> control_;
};

// Route dependencies that fail loudly unless the test set them: connecting
// finds no application, launching is refused, the direct route is `direct`
// when given.
RouteDependencies fakeRoutes(std::shared_ptr<LocalControl> direct = nullptr);

// One run of the tool with captured streams.
using Run = ProgramRun;
Run runTool(const std::vector<std::string>& arguments, const RouteDependencies& dependencies,
            EnvironmentVariables environment = {});

// One run of the built tool (ORVANE_TOOL_PATH) with exactly `environment`.
Run runBinary(const std::vector<std::string>& arguments, const EnvironmentVariables& environment);

// An environment for the built tool that keeps every file it writes under
// `directory`: the XDG data, config and runtime directories, and in
// simulation ORVANE_DATA_DIR (so that processes share one simulated keyboard).
EnvironmentVariables isolatedEnvironment(const std::filesystem::path& directory,
                                         const std::optional<std::string>& simulation);

// `unit` written `count` times: arguments just within or just past a limit.
std::string repeated(std::string_view unit, std::size_t count);

bool contains(const std::string& text, const std::string& piece);

}  // namespace orvane::testing
