#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneControl/ControlParams.hpp"
#include "OrvaneControl/ControlRequest.hpp"
#include "OrvaneControl/ControlResponse.hpp"
#include "OrvaneControl/ControlResult.hpp"
#include "OrvaneControl/ControlSocketServer.hpp"
#include "OrvaneCore/Automation/AutomationEntries.hpp"
#include "OrvaneCore/Automation/AutomationEntry.hpp"
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"
#include "OrvaneCore/Automation/SettingsRequest.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"

namespace orvane {

// Answers control requests with keyboard automation. The application serves
// its control socket with it, and the tool builds one of its own for its
// direct route, so that both give the same answers, codes and activity
// records.
//
// Every request but ping and version passes the gate of its automation entry
// point (the MCP entry for client "mcp", the command line for anything else)
// and leaves one call record, when the service has entries. Requests run
// with the diagnostics origin `automation`.
//
// An immutable value; copies share the automation and the entries, and
// respond() may run for several requests at once.
class ControlService {
 public:
  // Delivers one response. Called on the thread that runs respond(), one
  // response at a time and in order; the service does not learn whether it
  // arrived.
  using Send = std::function<void(const ControlResponse&)>;

  // `entries` absent: nothing is gated or recorded.
  ControlService(KeyboardAutomation automation, std::shared_ptr<AutomationEntries> entries,
                 std::string app, std::string build);

  const KeyboardAutomation& automation() const { return automation_; }
  const std::shared_ptr<AutomationEntries>& entries() const { return entries_; }
  const ControlVersion& version() const { return version_; }

  // Sends exactly one response to the request, or, for watch, an
  // acknowledgement and one response per change until the watch ends. Every
  // error becomes a failure response. Only CancellationError leaves it: a
  // request whose task is stopped is recorded as failed and answered with
  // nothing, since cancelling is no failure of the request.
  void respond(const ControlRequest& request, const Send& send) const;

  // respond() as the control socket server's handler. The server binds the
  // connection's stop token to the task, which ends a watch when the peer
  // goes away.
  ControlSocketServer::Handler socketHandler() const;

  // The requests respond() answers at once, without a keyboard and without
  // waiting: ping and version. The socket server answers them on its event
  // loop's thread.
  static bool answersAtOnce(const ControlRequest& request);

  // The result of one request of any method but watch. Throws the
  // ControlFailure of a missing or malformed parameter or of the preset
  // lookup, and the errors of keyboard automation unchanged.
  ControlResult handle(const ControlRequest& request) const;

  // Streams the configuration changes for one watch request: an
  // acknowledgement, then each change published on the automation's feed
  // (the newest 8 kept while the watch is slow), until the feed ends, the
  // task is stopped, or the entry point is found switched off (answered with
  // one "automationDisabled" failure). Never throws.
  void watch(std::int64_t id, AutomationEntry entry, const Send& send) const;

  // The stored preset whose identifier or name (ignoring case and width) the
  // text is; ControlFailure "presetNotFound" or "ambiguousPreset".
  ProfilePreset findPreset(std::string_view text) const;

  // The entry point a request came through: mcp for client "mcp" exactly.
  static AutomationEntry entry(const ControlRequest& request);

  // The keyboard the `keyboard` parameter names (none when absent); a text
  // that is no keyboard identifier throws ControlFailure "invalidArgument".
  static std::optional<KeyboardID> keyboardID(const ControlParams& params);

  // A 1-based profile number or speed as the keyboard services count it. No
  // range check: keyboard automation refuses what the keyboard lacks. Only
  // the smallest integer, which cannot be shifted, throws ControlFailure
  // "invalidArgument".
  static std::int64_t zeroBased(std::int64_t value, std::string_view name);

  // The settings an update request asks for, speed shifted to 0-based.
  // Throws in the order speed, colour.
  static SettingsRequest settingsRequest(const ControlParams& params);

 private:
  KeyboardAutomation automation_;
  std::shared_ptr<AutomationEntries> entries_;
  ControlVersion version_;
};

}  // namespace orvane
