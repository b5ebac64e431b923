/*
 * Checks the inert automation ports. Every cross-process signal round-trips through its text form.
 * The process-local signal port loses every post, and its observations end at once. The
 * command-line tool installer reports no tool and refuses to install one. The MCP client registry
 * reports each client as unregistered and refuses registration with an error that names the
 * client.
 */
#include <gtest/gtest.h>

#include "OrvaneCore/Automation/AutomationSetupError.hpp"
#include "OrvaneCore/Automation/CrossProcessSignal.hpp"
#include "OrvaneCore/Automation/NoCommandLineToolInstaller.hpp"
#include "OrvaneCore/Automation/NoMCPClientRegistry.hpp"
#include "OrvaneCore/Automation/ProcessLocalSignals.hpp"

using namespace orvane;

TEST(CrossProcessSignal, TextForms) {
  // Round trip over every listed signal, so a signal whose text does not parse back to itself
  // fails here.
  for (CrossProcessSignal signal : kAllCrossProcessSignals) {
    EXPECT_EQ(crossProcessSignalFromString(toString(signal)), signal);
  }
  EXPECT_EQ(toString(CrossProcessSignal::configurationChanged), "configurationChanged");
  EXPECT_EQ(toString(CrossProcessSignal::automationActivityChanged), "automationActivityChanged");
  // Parsing is case-sensitive, so a lowercase spelling of a valid name is refused.
  EXPECT_FALSE(crossProcessSignalFromString("configurationchanged"));
  EXPECT_FALSE(crossProcessSignalFromString(""));
}

TEST(ProcessLocalSignals, DeliversNothingAndEndsAtOnce) {
  ProcessLocalSignals signals;
  for (CrossProcessSignal signal : kAllCrossProcessSignals) {
    // One post comes before observing and one after, and both must be lost; next() returns empty
    // instead of blocking, or this loop would hang.
    signals.post(signal);
    auto stream = signals.observe(signal);
    signals.post(signal);
    EXPECT_FALSE(stream.next());
  }
}

TEST(NoCommandLineToolInstaller, HasNoTool) {
  NoCommandLineToolInstaller installer;
  EXPECT_FALSE(installer.bundledTool());
  EXPECT_EQ(installer.status(), CommandLineToolStatus::notInstalled());
  // install() must throw; reaching ADD_FAILURE means it returned normally.
  try {
    installer.install();
    ADD_FAILURE() << "installed";
  } catch (const AutomationSetupError& error) {
    EXPECT_EQ(error, AutomationSetupError::noCommandLineTool());
  }
  // Uninstalling when nothing is installed is not an error.
  EXPECT_NO_THROW(installer.uninstall());
}

TEST(NoMCPClientRegistry, RegistersNothing) {
  NoMCPClientRegistry registry;
  for (MCPClient client : kAllMCPClients) {
    EXPECT_EQ(registry.status(client), MCPClientRegistration::notRegistered());
    try {
      // The launch path and arguments are arbitrary; the refusal is expected for every client
      // whatever the launch, with the client as the error's payload.
      registry.registerServer(client, MCPServerLaunch{"/usr/bin/orvane", {"mcp"}});
      ADD_FAILURE() << "registered";
    } catch (const AutomationSetupError& error) {
      EXPECT_EQ(error, AutomationSetupError::managedByClient(client));
    }
  }
}
