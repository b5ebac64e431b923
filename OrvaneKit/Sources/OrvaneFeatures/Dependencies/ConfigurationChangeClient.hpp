#pragma once

#include <functional>

#include "OrvaneCore/Automation/ExternalConfigurationChange.hpp"
#include "OrvaneCore/Concurrency/AsyncStream.hpp"
#include "OrvaneFeatures/Dependencies/SampleStreams.hpp"
#include "OrvaneFeatures/Support/Unimplemented.hpp"

namespace orvane {

// The configuration changes other parties made: writes through keyboard
// automation (shortcut actions, the tool, the MCP server) and configurations
// the relay read again after another process signalled a change. Changes
// written by the application's own editor or menu-bar panel do not appear.
//
// Built without arguments its member is unimplemented (the test value).
struct ConfigurationChangeClient {
  // A new subscription on every call, returning at once: every change
  // published after the call, in order; the 8 newest undelivered are kept. It
  // never finishes by itself and ends when its consumer drops it.
  std::function<AsyncStream<ExternalConfigurationChange>()> changes =
      unimplementedReturning("ConfigurationChangeClient", "changes",
                             [] { return finishedSampleStream<ExternalConfigurationChange>(); });

  // Reports "Unimplemented: 'ConfigurationChangeClient.changes'" and gives a
  // stream that has already finished.
  static ConfigurationChangeClient testValue() { return {}; }
  // A new stream that delivers nothing and stays open.
  static ConfigurationChangeClient previewValue() {
    return {.changes = [] { return openSampleStream<ExternalConfigurationChange>(); }};
  }
};

}  // namespace orvane
