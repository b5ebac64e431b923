/*
 * Drives the control service through ApplicationStandIn and checks which automation entry a
 * request's client counts as. A disabled entry refuses with automationDisabled and still records
 * the call. Ping and version pass every gate and record nothing. A service without entries answers
 * without recording. Requests carry the automation diagnostic origin. A cancelled request is
 * recorded but not answered, other errors become internalError, and replies carry the request's
 * id.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneTestSupport/ApplicationStandIn.hpp"

namespace orvane {
namespace {

using namespace orvane::testing;

// Which entry a request's client counts as, and what it leaves in the activity.
struct EntryCase {
  std::optional<std::string> client;
  AutomationEntry entry;
};

class ServiceEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ServiceEntries, GateAndRecordByTheClient) {
  const auto& c = GetParam();
  ApplicationStandIn stack;
  // Any single successful request counts once against the client's entry, with route viaApp.
  ASSERT_TRUE(stack.ask(ControlMethod::keyboards, std::nullopt, c.client).ok);
  auto activity = stack.entries()->activity();
  EXPECT_EQ(activity[c.entry].count, 1);
  ASSERT_TRUE(activity[c.entry].lastCall);
  EXPECT_EQ(activity[c.entry].lastCall->operation, "keyboards");
  EXPECT_TRUE(activity[c.entry].lastCall->succeeded);
  EXPECT_EQ(activity[c.entry].lastCall->route, AutomationRoute::viaApp);

  // Switching that entry off refuses the next request, which is recorded as failed.
  stack.entries()->setEnabled(c.entry, false);
  const auto refused = stack.ask(ControlMethod::status, std::nullopt, c.client);
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error->code, "automationDisabled");
  activity = stack.entries()->activity();
  EXPECT_EQ(activity[c.entry].count, 2);
  EXPECT_EQ(activity[c.entry].lastCall->operation, "status");
  EXPECT_FALSE(activity[c.entry].lastCall->succeeded);

  // The other entry is untouched and still served.
  const auto other =
      c.entry == AutomationEntry::mcp ? std::optional<std::string>("cli") : std::string("mcp");
  EXPECT_TRUE(stack.ask(ControlMethod::keyboards, std::nullopt, other).ok);
}

// Only the exact client "mcp" counts as the MCP entry. "MCP", a missing client and an empty string
// all count as the command line.
INSTANTIATE_TEST_SUITE_P(Clients, ServiceEntries,
                         ::testing::Values(EntryCase{"mcp", AutomationEntry::mcp},
                                           EntryCase{"cli", AutomationEntry::commandLine},
                                           EntryCase{"MCP", AutomationEntry::commandLine},
                                           EntryCase{std::nullopt, AutomationEntry::commandLine},
                                           EntryCase{"", AutomationEntry::commandLine}));

// Both entries are switched off, yet ping and version still succeed for both clients, and activity
// stays empty.
TEST(ServiceActivity, PingAndVersionPassEveryGateAndLeaveNoTrace) {
  ApplicationStandIn stack;
  stack.entries()->setEnabled(AutomationEntry::commandLine, false);
  stack.entries()->setEnabled(AutomationEntry::mcp, false);
  for (const char* client : {"cli", "mcp"}) {
    const auto pong = stack.ask(ControlMethod::ping, std::nullopt, std::string(client));
    ASSERT_TRUE(pong.ok);
    EXPECT_EQ(pong.result->message, "pong");
    EXPECT_TRUE(stack.ask(ControlMethod::version, std::nullopt, std::string(client)).ok);
  }
  EXPECT_EQ(stack.entries()->activity(), AutomationActivity{});
}

TEST(ServiceActivity, AServiceWithoutEntriesAnswersEverythingAndRecordsNothing) {
  // Without entries nothing gates or records requests: disabling an entry in the preferences has
  // no effect, and even a failing request leaves activity empty.
  ApplicationStandIn stack(ApplicationStandIn::Options{.withEntries = false});
  stack.preferences->setEnabled(AutomationEntry::commandLine, false);  // read by no one
  for (auto method : {ControlMethod::keyboards, ControlMethod::status, ControlMethod::presets}) {
    EXPECT_TRUE(stack.ask(method).ok) << toString(method);
  }
  ControlParams bad;
  bad.keyboard = "nonsense";
  EXPECT_FALSE(stack.ask(ControlMethod::status, bad).ok);
  EXPECT_EQ(stack.activity->load(), AutomationActivity{});
}

// The presets call runs under the automation origin, and no origin is current once the call
// returns.
TEST(ServiceActivity, RequestsRunWithTheAutomationOrigin) {
  ApplicationStandIn stack;
  ASSERT_TRUE(stack.ask(ControlMethod::presets).ok);
  EXPECT_EQ(stack.presets->listedUnder, DiagnosticOrigin::automation);
  // The binding ends with the call.
  EXPECT_FALSE(currentDiagnosticOrigin());
}

// A CancellationError escapes respond() and the reply callback is never called. The call is still
// counted for the command line entry, as failed.
TEST(ServiceActivity, ACancelledRequestIsRecordedAsFailedAndNotAnswered) {
  ApplicationStandIn stack;
  stack.presets->onList = [] { throw CancellationError{}; };
  std::vector<ControlResponse> sent;
  EXPECT_THROW(stack.service().respond(ControlRequest(4, ControlMethod::presets),
                                       [&](const ControlResponse& r) { sent.push_back(r); }),
               CancellationError);
  EXPECT_TRUE(sent.empty());
  const auto activity = stack.entries()->activity();
  EXPECT_EQ(activity.commandLine.count, 1);
  EXPECT_FALSE(activity.commandLine.lastCall->succeeded);
}

// Any other exception becomes one failure reply with the request's id 4, code internalError and
// the exception's text.
TEST(ServiceActivity, AnyOtherErrorOfAServiceIsAnInternalError) {
  ApplicationStandIn stack;
  stack.presets->onList = [] { throw std::runtime_error("disk on fire"); };
  std::vector<ControlResponse> sent;
  stack.service().respond(ControlRequest(4, ControlMethod::presets),
                          [&](const ControlResponse& r) { sent.push_back(r); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], ControlResponse::failure(4, ControlFailure("internalError", "disk on fire")));
}

// The connection's requests carry ids 1, 2 and 3 in turn, and each response comes back with the id
// of its request.
TEST(ServiceActivity, ResponsesCarryTheRequestsIdentifier) {
  ApplicationStandIn stack;
  auto connection = stack.connect();
  for (std::int64_t expected = 1; expected <= 3; ++expected) {
    const auto response = connection.request(ControlMethod::ping);
    EXPECT_EQ(response.id, expected);
  }
}

}  // namespace
}  // namespace orvane
