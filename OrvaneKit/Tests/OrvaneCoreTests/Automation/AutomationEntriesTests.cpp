/*
 * Tests for AutomationEntries, run against fakes kept in memory. The entries read their on/off
 * switches from preferences, record calls into an activity store, hand the new activity to every
 * activityUpdates stream, and post a cross-process signal; when another process signals,
 * subscribers read the store again. The fixture builds the entries with shared fakes, the direct
 * route and a clock that always returns kDate, so a recorded call equals one built by hand.
 * Further tests cover how observers end, the endpoint status, the snapshot built from the
 * installer and registry ports, the rule that picks the MCP launch command, and registration.
 */
#include "OrvaneCore/Automation/AutomationEntries.hpp"

#include <gtest/gtest.h>

#include "AutomationFakes.hpp"
#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Automation/NoCommandLineToolInstaller.hpp"
#include "OrvaneCore/Automation/NoMCPClientRegistry.hpp"
#include "OrvaneCore/Support/IsoDate.hpp"
#include "OrvaneSimulation/InMemoryAutomationPreferences.hpp"
#include "OrvaneTestSupport/Eventually.hpp"

namespace orvane::automation_entries_tests {

using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// An activity store in memory, shared by "both programs" of a test. A load
// hook runs after the value to return has been read.
class MemoryActivityStore final : public AutomationActivityStore {
 public:
  // The value is copied and the hook taken under the lock, but the hook runs after the lock is
  // released. Hooks call record, which locks the same std::mutex again, and doing that while still
  // holding it would deadlock. std::exchange makes each hook run only once.
  AutomationActivity load() override {
    std::function<void()> hook;
    AutomationActivity value;
    {
      std::lock_guard lock(mutex_);
      value = activity_;
      hook = std::exchange(afterLoad_, nullptr);
    }
    if (hook) hook();
    return value;
  }
  // When failing, it throws before changing anything, so the stored activity stays as it was.
  // Otherwise it returns the updated value so a test can compare against it.
  AutomationActivity record(const AutomationCall& call) override {
    std::lock_guard lock(mutex_);
    if (failing_) throw std::runtime_error("read-only file system");
    activity_ = activity_.recording(call);
    return activity_;
  }
  void fail(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
  }
  void afterNextLoad(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    afterLoad_ = std::move(hook);
  }

 private:
  std::mutex mutex_;
  AutomationActivity activity_;
  bool failing_ = false;
  std::function<void()> afterLoad_;
};

// install always throws an io error after counting the attempt, so tests can see both that the
// error reaches the caller and that install was tried once.
class FakeInstaller final : public CommandLineToolInstallerPort {
 public:
  std::optional<std::string> bundled;
  CommandLineToolStatus installed = CommandLineToolStatus::notInstalled();
  int installs = 0;

  std::optional<std::string> linkDirectory_;

  std::optional<std::string> bundledTool() const override { return bundled; }
  std::optional<std::string> linkDirectory() const override { return linkDirectory_; }
  CommandLineToolStatus status() override { return installed; }
  void install() override {
    ++installs;
    throw AutomationSetupError::io("permission denied");
  }
  void uninstall() override {}
};

class FakeRegistry final : public MCPClientRegistryPort {
 public:
  std::vector<std::pair<MCPClient, MCPServerLaunch>> registrations;

  // Only claudeCode reports a registration, at "/x/orvane"; every other client reports it is not
  // installed.
  MCPClientRegistration status(MCPClient client) override {
    return client == MCPClient::claudeCode ? MCPClientRegistration::registered("/x/orvane")
                                           : MCPClientRegistration::clientNotInstalled();
  }
  void registerServer(MCPClient client, const MCPServerLaunch& launch) override {
    registrations.emplace_back(client, launch);
  }
};

const auto kDate = *parseIsoDate("2026-05-06T07:08:09Z");

// Gives the next element, or nothing if none arrives before the deadline. Tests pass 0 ms to read
// only what the stream already holds.
std::optional<AutomationActivity> nextWithin(AsyncStream<AutomationActivity>& stream,
                                             std::chrono::milliseconds wait) {
  return stream.nextUntil(Deadline::after(wait)).value;
}

}  // namespace

class AutomationEntriesTest : public ::testing::Test {
 public:
  std::shared_ptr<InMemoryAutomationPreferences> preferences =
      std::make_shared<InMemoryAutomationPreferences>();
  std::shared_ptr<MemoryActivityStore> store = std::make_shared<MemoryActivityStore>();
  std::shared_ptr<FakeSignals> signals = std::make_shared<FakeSignals>();
  std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
  std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
  std::unique_ptr<AutomationEntries> entries =
      std::make_unique<AutomationEntries>(preferences, store, signals, installer, registry,
                                          AutomationRoute::direct, [] { return kDate; });

  // Counts only activity-changed posts, so other posts made by the entries do not change the
  // result.
  int posted() const {
    auto posts = signals->posts();
    return static_cast<int>(
        std::count(posts.begin(), posts.end(), CrossProcessSignal::automationActivityChanged));
  }
};

TEST_F(AutomationEntriesTest, EnabledSwitches) {
  // mcp starts enabled, and turning it off leaves commandLine on.
  EXPECT_TRUE(entries->isEnabled(AutomationEntry::mcp));
  EXPECT_NO_THROW(entries->ensureEnabled(AutomationEntry::mcp));
  entries->setEnabled(AutomationEntry::mcp, false);
  EXPECT_FALSE(entries->isEnabled(AutomationEntry::mcp));
  EXPECT_TRUE(entries->isEnabled(AutomationEntry::commandLine));
  try {
    entries->ensureEnabled(AutomationEntry::mcp);
    ADD_FAILURE() << "enabled";
  } catch (const AutomationError& error) {
    EXPECT_EQ(error, AutomationError::entryDisabled(AutomationEntry::mcp));
  }
}

TEST_F(AutomationEntriesTest, RecordStoresDeliversAndSignals) {
  auto first = entries->activityUpdates();
  auto second = entries->activityUpdates();
  // A new subscription yields the current activity at once, here still empty.
  EXPECT_EQ(nextWithin(first, 0ms), AutomationActivity{});
  EXPECT_EQ(nextWithin(second, 0ms), AutomationActivity{});

  entries->record(AutomationEntry::mcp, "setLighting", false);
  const AutomationCall call{AutomationEntry::mcp, "setLighting", false, AutomationRoute::direct,
                            kDate};
  const auto expected = AutomationActivity{}.recording(call);
  EXPECT_EQ(store->load(), expected);
  EXPECT_EQ(entries->activity(), expected);
  // A record reaches each stream exactly once, and the signal is posted once.
  for (auto* stream : {&first, &second}) {
    EXPECT_EQ(nextWithin(*stream, 0ms), expected);
    EXPECT_FALSE(nextWithin(*stream, 0ms));  // exactly one
  }
  EXPECT_EQ(posted(), 1);
}

TEST_F(AutomationEntriesTest, FailedStoreStillDeliversAndSignals) {
  // This goes straight into the store, so it posts no signal. The single post counted later comes
  // from the entries.
  store->record({AutomationEntry::commandLine, "status", true, AutomationRoute::viaApp, kDate});
  const auto stored = store->load();
  auto updates = entries->activityUpdates();
  EXPECT_EQ(nextWithin(updates, 0ms), stored);
  store->fail(true);
  // The store's failure is not passed to the caller. Subscribers get the activity as the store
  // still holds it, without the failed call, and the signal is still posted.
  EXPECT_NO_THROW(entries->record(AutomationEntry::commandLine, "battery", true));
  EXPECT_EQ(nextWithin(updates, 0ms), stored);
  EXPECT_EQ(posted(), 1);
}

TEST_F(AutomationEntriesTest, OtherProgramsCallsAreReadAfresh) {
  auto updates = entries->activityUpdates();
  EXPECT_EQ(nextWithin(updates, 0ms), AutomationActivity{});
  // The other program records into the shared store and signals.
  const auto other = store->record(
      {AutomationEntry::commandLine, "profile", true, AutomationRoute::viaApp, kDate});
  signals->deliver(CrossProcessSignal::automationActivityChanged);
  // Reading the store again happens on an observer thread after the signal, so the test waits up
  // to 5 s instead of 0.
  EXPECT_EQ(nextWithin(updates, 5s), other);
}

TEST_F(AutomationEntriesTest, CallRecordedDuringTheFirstReadIsNotLost) {
  // The other program records and signals right after the subscriber's first
  // read: the subscriber already observes, so it reads again.
  AutomationActivity other;
  // The hook fires inside the subscriber's first load, after the value has been read. The signal
  // therefore arrives while observation is already running, and that is what makes the subscriber
  // read again.
  store->afterNextLoad([&] {
    other = store->record({AutomationEntry::mcp, "status", true, AutomationRoute::viaApp, kDate});
    signals->deliver(CrossProcessSignal::automationActivityChanged);
  });
  auto updates = entries->activityUpdates();
  std::optional<AutomationActivity> latest;
  while (auto next = nextWithin(updates, latest == other ? 0ms : 5000ms)) latest = next;
  EXPECT_EQ(latest, other);
}

TEST_F(AutomationEntriesTest, EndedSubscribersStopObserving) {
  {
    auto updates = entries->activityUpdates();
    // Each subscription opens its own observation of the signal.
    EXPECT_EQ(signals->liveObservers(CrossProcessSignal::automationActivityChanged), 1);
  }
  // The observer thread ends with its subscription and lets its observation go.
  EXPECT_TRUE(eventually(
      [&] { return signals->liveObservers(CrossProcessSignal::automationActivityChanged) == 0; }));
  auto kept = entries->activityUpdates();
  EXPECT_TRUE(nextWithin(kept, 0ms));
  entries->record(AutomationEntry::mcp, "status", true);
  // The new subscription gets one update for the record and no extra copy from the observation
  // that has already ended.
  EXPECT_TRUE(nextWithin(kept, 0ms));
  EXPECT_FALSE(nextWithin(kept, 0ms));
}

TEST_F(AutomationEntriesTest, DestroyingTheEntriesEndsTheirStreams) {
  auto updates = entries->activityUpdates();
  EXPECT_TRUE(nextWithin(updates, 0ms));
  entries.reset();
  // Destroying the entries finishes the stream, so next returns nothing instead of blocking.
  EXPECT_FALSE(updates.next());
}

TEST_F(AutomationEntriesTest, Endpoint) {
  EXPECT_EQ(entries->endpoint(), ControlEndpointStatus::off());
  EXPECT_EQ(entries->snapshot().endpoint, ControlEndpointStatus::off());
  entries->setEndpoint(ControlEndpointStatus::listening("/run/control.sock"));
  EXPECT_EQ(entries->snapshot().endpoint, ControlEndpointStatus::listening("/run/control.sock"));
}

TEST_F(AutomationEntriesTest, SnapshotGathersThePorts) {
  entries->setEnabled(AutomationEntry::commandLine, false);
  // Setting installer fields changes the snapshot, which shows that it reads the ports each time
  // instead of caching them.
  installer->bundled = "/opt/app/orvane";
  installer->installed = CommandLineToolStatus::linkedToBundledTool("/usr/local/bin/orvane");
  installer->linkDirectory_ = "/usr/local/bin";
  const auto snapshot = entries->snapshot();
  EXPECT_EQ(snapshot.enabled,
            (std::unordered_map<AutomationEntry, bool>{{AutomationEntry::commandLine, false},
                                                       {AutomationEntry::mcp, true}}));
  EXPECT_EQ(snapshot.commandLineTool, installer->installed);
  EXPECT_EQ(snapshot.bundledTool, "/opt/app/orvane");
  EXPECT_EQ(snapshot.linkDirectory, "/usr/local/bin");
  EXPECT_EQ(snapshot.registrations.at(MCPClient::claudeCode),
            MCPClientRegistration::registered("/x/orvane"));
  EXPECT_EQ(snapshot.registrations.at(MCPClient::claudeDesktop),
            MCPClientRegistration::clientNotInstalled());
  // The launch uses the linked tool's path, not the bundled one, and passes "mcp" as its argument.
  EXPECT_EQ(snapshot.launch, (MCPServerLaunch{"/usr/local/bin/orvane", {"mcp"}}));
}

TEST_F(AutomationEntriesTest, LaunchRule) {
  struct Case {
    CommandLineToolStatus tool;
    std::optional<std::string> bundled;
    std::optional<std::string> command;
  };
  // The installed tool's usable path wins, even with no bundled tool. A tool found elsewhere, or
  // no tool, falls back to the bundled path, and with neither there is no launch. Every launch has
  // the argument "mcp".
  const Case cases[] = {
      {CommandLineToolStatus::linkedToBundledTool("/l"), "/b", "/l"},
      {CommandLineToolStatus::standalone("/s"), "/b", "/s"},
      {CommandLineToolStatus::standalone("/s"), std::nullopt, "/s"},
      {CommandLineToolStatus::other("/o", "/elsewhere"), "/b", "/b"},
      {CommandLineToolStatus::notInstalled(), "/b", "/b"},
      {CommandLineToolStatus::other("/o", "/elsewhere"), std::nullopt, std::nullopt},
      {CommandLineToolStatus::notInstalled(), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto launch = AutomationEntries::launch(c.tool, c.bundled);
    ASSERT_EQ(launch.has_value(), c.command.has_value());
    if (launch) {
      EXPECT_EQ(*launch, (MCPServerLaunch{*c.command, {"mcp"}}));
    }
  }
}

TEST_F(AutomationEntriesTest, RegisterMCP) {
  try {
    // There is no bundled tool and the installer reports none installed, so no launch can be
    // built. Registration fails with noCommandLineTool and nothing reaches the registry.
    entries->registerMCP(MCPClient::claudeDesktop);
    ADD_FAILURE() << "registered without a tool";
  } catch (const AutomationSetupError& error) {
    EXPECT_EQ(error, AutomationSetupError::noCommandLineTool());
  }
  EXPECT_TRUE(registry->registrations.empty());

  installer->bundled = "/opt/app/orvane";
  entries->registerMCP(MCPClient::claudeCode);
  ASSERT_EQ(registry->registrations.size(), 1u);
  EXPECT_EQ(registry->registrations[0].first, MCPClient::claudeCode);
  EXPECT_EQ(registry->registrations[0].second, (MCPServerLaunch{"/opt/app/orvane", {"mcp"}}));

  // The installer's error reaches the caller, and install was tried exactly once.
  EXPECT_THROW(entries->installCommandLineTool(), AutomationSetupError);
  EXPECT_EQ(installer->installs, 1);
}

TEST(AutomationEntriesInert, ToolOfTheDirectRoute) {
  // Built from the No* ports that stand in for an absent installer and registry.
  AutomationEntries entries(
      std::make_shared<InMemoryAutomationPreferences>(), std::make_shared<MemoryActivityStore>(),
      std::make_shared<FakeSignals>(), std::make_shared<NoCommandLineToolInstaller>(),
      std::make_shared<NoMCPClientRegistry>(), AutomationRoute::direct, [] { return kDate; });
  const auto snapshot = entries.snapshot();
  EXPECT_EQ(snapshot.commandLineTool, CommandLineToolStatus::notInstalled());
  EXPECT_FALSE(snapshot.bundledTool);
  EXPECT_FALSE(snapshot.launch);
  EXPECT_EQ(snapshot.registrations.at(MCPClient::claudeCode),
            MCPClientRegistration::notRegistered());
  try {
    entries.registerMCP(MCPClient::claudeCode);
    ADD_FAILURE() << "registered";
  } catch (const AutomationSetupError& error) {
    EXPECT_EQ(error, AutomationSetupError::noCommandLineTool());
  }
  // Uninstalling with no installer does nothing and does not throw.
  EXPECT_NO_THROW(entries.uninstallCommandLineTool());
}

}  // namespace orvane::automation_entries_tests
