#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ChildProcess.hpp"

namespace orvane {
namespace {

using testing::ChildProcess;
using testing::TemporaryDirectory;

// The official MCP TypeScript SDK client talks to `orvane mcp` over stdio in
// simulation: it lists the tools and calls some of them. The SDK is installed
// by scripts/setup-mcp-sdk into the build tree (a test-only folder).
TEST(MCPSdkInterop, OfficialClientListsAndCallsTools) {
#ifndef ORVANE_TOOL_PATH
  GTEST_SKIP() << "the orvane program is not part of this build";
#else
  const auto node = testing::findOnPath("node");
  if (!node || !testing::findOnPath("npm")) {
    GTEST_SKIP() << "Node.js (node and npm) is not installed: the MCP SDK interoperability test "
                    "needs it";
  }
  const std::filesystem::path root =
      std::filesystem::path(ORVANE_TESTS_DIR).parent_path().parent_path();
  const std::filesystem::path tool = ORVANE_TOOL_PATH;
  const std::filesystem::path sdk = tool.parent_path().parent_path() / "mcp-sdk-test";
  TemporaryDirectory home;
  const auto environment = [&] {
    testing::Environment values = testing::currentEnvironment();
    values["ORVANE_SIMULATION"] = "1";
    values["ORVANE_DATA_DIR"] = (home.path() / "data").string();
    values["XDG_DATA_HOME"] = (home.path() / "data-home").string();
    values["XDG_CONFIG_HOME"] = (home.path() / "config").string();
    values["XDG_RUNTIME_DIR"] = (home.path() / "runtime").string();
    values.erase("ORVANE_CONTROL_SOCKET");
    return values;
  }();

  {
    ChildProcess setup({(root / "scripts" / "setup-mcp-sdk").string(), sdk.string()},
                       testing::currentEnvironment(), home.path() / "setup.err");
    setup.closeInput();
    const std::string output = setup.readRest();
    ASSERT_EQ(setup.wait(), 0) << output << setup.errorOutput();
  }

  ChildProcess client({node->string(), (root / "orvane/Tests/MCP/sdk-client.cjs").string(),
                       sdk.string(), tool.string()},
                      environment, home.path() / "client.err");
  client.closeInput();
  const std::string output = client.readRest();
  EXPECT_EQ(client.wait(), 0) << output << client.errorOutput();
  EXPECT_NE(output.find("\"ok\":true"), std::string::npos) << output;
#endif
}

}  // namespace
}  // namespace orvane
