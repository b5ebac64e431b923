#pragma once

#include <functional>
#include <optional>

#include "OrvaneCore/Automation/AutomationActivity.hpp"
#include "OrvaneCore/Automation/AutomationEntriesSnapshot.hpp"
#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Automation/MCPClient.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneFeatures/Dependencies/SampleStreams.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// The settings window's automation tab: the state of the command-line and
// MCP entry points and the changes it makes to them. May be called from any
// thread.
//
// Built without arguments every member is unimplemented (the test value);
// the composition root fills all six, in this order, over the application's
// one AutomationEntries.
struct AutomationEntriesClient {
  // Both entry points' state, read afresh. The live value always gives one;
  // none comes only from the test value, and a caller then shows nothing.
  std::function<std::optional<AutomationEntriesSnapshot>()> snapshot =
      unimplementedReturning("AutomationEntriesClient", "snapshot");
  // A new stream on every call, returning at once: the activity so far, then
  // the activity after every call recorded here or signalled by another
  // process; only the newest undelivered is kept. It never finishes by itself.
  std::function<AsyncStream<AutomationActivity>()> activityUpdates =
      unimplementedReturning("AutomationEntriesClient", "activityUpdates",
                             [] { return finishedSampleStream<AutomationActivity>(); });
  // Stores the entry's switch in the preferences shared with the tool;
  // refreshes nothing (read snapshot again). Never fails.
  std::function<void(AutomationEntry entry, bool enabled)> setEnabled =
      unimplementedReturning("AutomationEntriesClient", "setEnabled");
  // Place and remove the tool's link; throw AutomationSetupError.
  std::function<void()> installCommandLineTool =
      unimplementedFailing("AutomationEntriesClient", "installCommandLineTool");
  std::function<void()> uninstallCommandLineTool =
      unimplementedFailing("AutomationEntriesClient", "uninstallCommandLineTool");
  // Registers the tool's MCP server with the AI client; throws
  // AutomationSetupError (noCommandLineTool when no tool can be named).
  std::function<void(MCPClient client)> registerMCP =
      unimplementedFailing("AutomationEntriesClient", "registerMCP");

  // Every member reports "Unimplemented: 'AutomationEntriesClient.<member>'",
  // then: no snapshot, a finished stream, nothing, and UnimplementedError
  // for the three that can fail.
  static AutomationEntriesClient testValue() { return {}; }
  // The sample snapshot; a stream that delivers its activity once and stays
  // open; the changes succeed without effect.
  static AutomationEntriesClient previewValue();

  // Both entries on, twelve command-line calls, listening, the tool linked;
  // built once, shared.
  static const AutomationEntriesSnapshot& previewSnapshot();
};

}  // namespace orvane
