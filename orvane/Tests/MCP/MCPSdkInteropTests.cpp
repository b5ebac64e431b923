#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane {
namespace {

using testing::ChildProcess;
using testing::TemporaryDirectory;

// The official MCP TypeScript SDK client talks to `orvane mcp` over stdio in
// simulation: it lists the tools and calls some of them. The SDK is not
// installed here: scripts/setup-mcp-sdk puts it in ORVANE_MCP_SDK_DIR in the
// setup step of `make test`. The test has its own CTest entry and label
// (MCPSdkInterop), so that a run without network can leave it out.
TEST(MCPSdkInterop, OfficialClientListsAndCallsTools) {
#if !defined(ORVANE_TOOL_PATH) || !defined(ORVANE_MCP_SDK_DIR)
  GTEST_SKIP() << "the orvane program is not part of this build";
#else
  const auto node = testing::findOnPath("node");
  if (!node) {
    GTEST_SKIP() << "Node.js is not installed: the MCP SDK interoperability test needs it";
  }
  const std::filesystem::path sdk = ORVANE_MCP_SDK_DIR;
  ASSERT_TRUE(std::filesystem::exists(sdk / "node_modules" / "@modelcontextprotocol" / "sdk"))
      << "the MCP SDK is not installed in " << sdk
      << ": run scripts/setup-mcp-sdk (make test does), or leave the test out with "
         "ctest -LE MCPSdkInterop";
  TemporaryDirectory home;
  EnvironmentVariables environment = SharedLocations::processEnvironment();
  environment["ORVANE_SIMULATION"] = "1";
  environment["ORVANE_DATA_DIR"] = (home.path() / "data").string();
  environment["XDG_DATA_HOME"] = (home.path() / "data-home").string();
  environment["XDG_CONFIG_HOME"] = (home.path() / "config").string();
  environment["XDG_RUNTIME_DIR"] = (home.path() / "runtime").string();
  environment.erase("ORVANE_CONTROL_SOCKET");

  ChildProcess client({node->string(), std::string(ORVANE_TESTS_DIR) + "/MCP/sdk-client.cjs",
                       sdk.string(), ORVANE_TOOL_PATH},
                      std::move(environment), home.path() / "client.err");
  client.closeInput();
  const std::string output = client.readRest();
  EXPECT_EQ(client.wait(), 0) << output << client.errorOutput();
  EXPECT_NE(output.find("\"ok\":true"), std::string::npos) << output;
#endif
}

}  // namespace
}  // namespace orvane
