/*
 * Checks how a live composition root in simulation serves its control socket. The tests cover the
 * path it listens on, the endpoint status held by the settings window's entries before, during and
 * after start and stop, whether the relay holds, and what the "control" log category records. Each
 * test builds its root over an IsolatedUser and talks to the socket through a real ControlClient.
 * A request therefore only makes sense between start() and stop(), and stop() removes the socket
 * file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Composition/CompositionRoot.hpp"
#include "CompositionTests/CompositionTestSupport.hpp"
#include "OrvaneControl/ControlClient.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {
namespace {

using testing::composition::IsolatedUser;
using testing::composition::messages;
namespace fs = std::filesystem;

ControlResponse ask(const std::string& socket, ControlMethod method) {
  // Each call uses a fresh client with a five-second timeout that identifies itself as "cli", and
  // sends one request.
  ControlClient client(socket, std::chrono::seconds(5), std::string("cli"));
  return client.request(method);
}

TEST(ControlEndpointTest, ServesTheSocketFromStartToStop) {
  IsolatedUser user;
  const auto root = CompositionRoot::live(user.simulation(), user.options());
  ASSERT_NE(root.controlServer(), nullptr);
  // Because simulation() sets ORVANE_DATA_DIR, the socket is expected at control.sock inside the
  // user's "sim" folder.
  const std::string socket = (user / "sim" / "control.sock").string();
  EXPECT_EQ(root.controlServer()->path(), socket);
  // Before start() the endpoint reads off and the relay holds nothing.
  EXPECT_EQ(root.entries()->endpoint(), ControlEndpointStatus::off());
  EXPECT_FALSE(root.relay()->isHolding());

  ShortcutDependencyManager shortcuts;
  root.start(&shortcuts);
  EXPECT_EQ(root.entries()->endpoint(), ControlEndpointStatus::listening(socket));
  EXPECT_TRUE(root.relay()->isHolding());
  EXPECT_TRUE(ask(socket, ControlMethod::ping).ok);
  const auto version = ask(socket, ControlMethod::version);
  ASSERT_TRUE(version.result && version.result->version);
  EXPECT_EQ(*version.result->version, root.version().controlVersion());
  // The shortcut actions reach the same keyboards.
  EXPECT_EQ(shortcuts.automation().keyboards().size(), 1u);

  root.stop();
  // stop() removes the socket file, but, as the next checks show, it releases the relay and leaves
  // the endpoint status unchanged.
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_FALSE(root.relay()->isHolding());
  // What the settings window last heard is left as it was.
  EXPECT_EQ(root.entries()->endpoint(), ControlEndpointStatus::listening(socket));
  EXPECT_EQ(messages(*user.systemLog, "control"),
            (std::vector<std::string>{"control socket closed"}));
}

TEST(ControlEndpointTest, ASimulationWithoutADataDirectoryServesNoSocketButStillRelays) {
  IsolatedUser user;
  auto environment = user.simulation();
  // Without a data directory no control server is built at all. Even so, start() and stop() still
  // toggle the relay, and the closing is still logged.
  environment.erase("ORVANE_DATA_DIR");
  const auto root = CompositionRoot::live(environment, user.options());
  EXPECT_EQ(root.controlServer(), nullptr);
  root.start();
  EXPECT_EQ(root.entries()->endpoint(), ControlEndpointStatus::off());
  EXPECT_TRUE(root.relay()->isHolding());
  root.stop();
  EXPECT_FALSE(root.relay()->isHolding());
  EXPECT_EQ(messages(*user.systemLog, "control"),
            (std::vector<std::string>{"control socket closed"}));
}

TEST(ControlEndpointTest, ASecondInstanceLeavesTheFirstOnesSocketAlone) {
  IsolatedUser user;
  const auto first = CompositionRoot::live(user.simulation(), user.options());
  first.start();
  const std::string socket = first.controlServer()->path();

  // The second root gets the first user's simulation environment, and so the same socket path, but
  // a log ring of its own so the two roots' messages stay apart.
  IsolatedUser other;  // a log of its own
  auto options = other.options();
  const auto second = CompositionRoot::live(user.simulation(), options);
  second.start();
  EXPECT_EQ(second.entries()->endpoint(), ControlEndpointStatus::servedByAnotherInstance(socket));
  second.stop();
  EXPECT_EQ(messages(*other.systemLog, "control"),
            (std::vector<std::string>{"control socket already served by another instance",
                                      "control socket closed"}));
  // The first instance still answers after the second has stopped, so the second's stop() did not
  // remove a socket it never served.
  EXPECT_TRUE(ask(socket, ControlMethod::ping).ok);
  first.stop();
}

TEST(ControlEndpointTest, ASocketThatCannotBeServedIsRecordedWithItsReason) {
  IsolatedUser user;
  struct Case {
    const char* name;
    std::string socket;
    std::string reason;
  };
  const std::string occupied = (user / "occupied.sock").string();
  // A regular file sits at the socket path; the final check confirms that no root overwrote or
  // deleted it.
  testing::writeFile(occupied, "not a socket");
  // The 120 'x' characters plus the temporary directory exceed the length a Unix socket path may
  // have (sun_path holds 108 bytes on Linux), which gives pathTooLong.
  const std::vector<Case> cases = {
      {"too long", (user / std::string(120, 'x')).string(), "pathTooLong"},
      {"a file there", occupied, "pathOccupied"},
  };
  for (const auto& c : cases) {
    IsolatedUser instance;
    auto environment = user.simulation();
    // The environment comes from user, while the fresh instance supplies only a separate log for
    // each case. ORVANE_CONTROL_SOCKET replaces the socket path that the data directory would
    // give.
    environment["ORVANE_CONTROL_SOCKET"] = c.socket;
    const auto root = CompositionRoot::live(environment, instance.options());
    root.start();
    EXPECT_EQ(root.entries()->endpoint(), ControlEndpointStatus::unavailable(c.socket, c.reason))
        << c.name;
    root.stop();
    EXPECT_EQ(messages(*instance.systemLog, "control"),
              (std::vector<std::string>{"control socket unavailable: " + c.reason,
                                        "control socket closed"}))
        << c.name;
  }
  EXPECT_EQ(testing::readFile(occupied), "not a socket");
}

}  // namespace
}  // namespace orvane
