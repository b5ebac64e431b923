/*
 * Turns control requests into keyboard automation calls and answers them through a caller-supplied
 * Send. respond() wraps the entry-point gate and activity recording around one of two paths:
 * handle(), which maps one method to one automation call and builds its ControlResult, or watch(),
 * which streams changes until the feed or the task ends. The parameter helpers translate the wire
 * form: keyboardID parses the keyboard text, zeroBased shifts 1-based numbers down by one, and
 * settingsRequest gathers an update's fields. Copies share the automation and the entries pointer,
 * so every copy gives the same answers.
 */
#include "OrvaneControlService/ControlService.hpp"

#include <limits>
#include <stdexcept>
#include <vector>

#include "OrvaneControl/ControlFailure.hpp"
#include "OrvaneControl/ControlMethod.hpp"
#include "OrvaneControl/ControlProtocol.hpp"
#include "OrvaneControlService/ControlFailureMapping.hpp"
#include "OrvaneControlService/ControlRecords.hpp"
#include "OrvaneControlService/PresetLookup.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvanePresentation/AutomationText.hpp"

namespace orvane {

namespace {

// The two methods that need no keyboard; every other method, watch included, is gated and recorded
// when entries exist.
bool isGated(ControlMethod method) {
  return method != ControlMethod::ping && method != ControlMethod::version;
}

// The invalidArgument failure for a required parameter that the request left out, naming that
// parameter.
ControlFailure missingParameter(std::string_view name) {
  return ControlFailure("invalidArgument", "缺少参数 " + std::string(name));
}

// An absent profile stays absent and is passed on as no profile; a present one is shifted, so
// profile 2 becomes 1.
std::optional<std::int64_t> zeroBasedProfile(const ControlParams& params) {
  if (!params.profile) return std::nullopt;
  return ControlService::zeroBased(*params.profile, "profile");
}

}  // namespace

ControlService::ControlService(KeyboardAutomation automation,
                               std::shared_ptr<AutomationEntries> entries, std::string app,
                               std::string build)
    : automation_(std::move(automation)),
      entries_(std::move(entries)),
      version_{std::move(app), std::move(build), ControlProtocol::version} {}

AutomationEntry ControlService::entry(const ControlRequest& request) {
  return request.client == ControlClientKind::mcp ? AutomationEntry::mcp
                                                  : AutomationEntry::commandLine;
}

void ControlService::respond(const ControlRequest& request, const Send& send) const {
  TaskContext::OriginScope origin(DiagnosticOrigin::automation);
  const AutomationEntry entry = ControlService::entry(request);
  const std::string_view operation = toString(request.method);
  // Without an entries object nothing is gated or recorded, so every use of entries_ below sits
  // behind this flag.
  const bool recorded = isGated(request.method) && entries_ != nullptr;

  if (recorded) {
    // A disabled entry point gets one failure response and a failed record; a cancellation here
    // passes through with neither.
    try {
      entries_->ensureEnabled(entry);
    } catch (const CancellationError&) {
      throw;
    } catch (const std::exception& error) {
      entries_->record(entry, operation, false);
      send(ControlResponse::failure(request.id, controlFailure(error)));
      return;
    }
  }

  if (request.method == ControlMethod::watch) {
    // A watch is recorded as succeeded once it passes the gate, before streaming, since it has no
    // single outcome to wait for.
    if (recorded) entries_->record(entry, operation, true);
    watch(request.id, entry, send);
    return;
  }

  std::optional<ControlResponse> response;
  try {
    response = ControlResponse::success(request.id, handle(request));
  } catch (const CancellationError&) {
    // A cancelled request counts as failed in the activity, but because it is rethrown it gets no
    // response.
    if (recorded) entries_->record(entry, operation, false);
    throw;
  } catch (const std::exception& error) {
    response = ControlResponse::failure(request.id, controlFailure(error));
  }
  // Recorded before the answer leaves, so that a client that reads the
  // activity after its answer finds its call.
  if (recorded) entries_->record(entry, operation, response->ok);
  send(*response);
}

// The handler holds its own copy of the service, so it stays usable after this object is gone; it
// ignores the stop token because watch reads it from the task context.
ControlSocketServer::Handler ControlService::socketHandler() const {
  return
      [service = *this](const ControlRequest& request, const ControlSocketServer::Respond& respond,
                        std::stop_token) { service.respond(request, respond); };
}

// True for ping and version only, the same split that isGated makes.
bool ControlService::answersAtOnce(const ControlRequest& request) {
  return !isGated(request.method);
}

ControlResult ControlService::handle(const ControlRequest& request) const {
  // A request without params is treated as one with every parameter absent, so the checks below
  // report what is missing.
  const ControlParams params = request.params.value_or(ControlParams{});
  ControlResult result;
  switch (request.method) {
    case ControlMethod::ping:
      result.message = "pong";
      return result;

    case ControlMethod::version:
      result.version = version_;
      return result;

    case ControlMethod::keyboards: {
      std::vector<ControlKeyboard> list;
      for (const auto& keyboard : automation_.keyboards()) {
        list.push_back(ControlRecords::keyboard(keyboard));
      }
      result.keyboards = std::move(list);
      return result;
    }

    case ControlMethod::status: {
      const auto report = automation_.status(keyboardID(params));
      result.message = AutomationText::statusSummary(report);
      result.status = ControlRecords::status(report);
      return result;
    }

    case ControlMethod::battery: {
      // The keyboard is resolved first so that the answer can name it; the
      // battery read then asks for exactly that keyboard.
      const auto keyboard = automation_.keyboard(keyboardID(params));
      const auto battery = automation_.battery(keyboard.id);
      result.message = AutomationText::batterySummary(keyboard, battery);
      result.keyboard = ControlRecords::keyboard(keyboard);
      result.battery = ControlRecords::battery(battery);
      return result;
    }

    case ControlMethod::effects: {
      const auto effects = automation_.effects(keyboardID(params));
      std::vector<ControlEffect> list;
      for (const auto& effect : effects.effects) list.push_back(ControlRecords::effect(effect));
      result.keyboard = ControlRecords::keyboard(effects.keyboard);
      result.effects = std::move(list);
      return result;
    }

    case ControlMethod::presets: {
      std::vector<ControlPreset> list;
      for (const auto& preset : automation_.presets()) {
        list.push_back(ControlRecords::preset(preset));
      }
      result.presets = std::move(list);
      return result;
    }

    case ControlMethod::activateProfile: {
      // The profile is checked and shifted before the keyboard is parsed, so when both are wrong
      // the profile is the one reported.
      if (!params.profile) throw missingParameter("profile");
      const std::int64_t profile = zeroBased(*params.profile, "profile");
      const auto keyboard = keyboardID(params);
      const auto changed = automation_.activateProfile(profile, keyboard);
      return ControlRecords::result(changed, AutomationText::profileSwitched(changed));
    }

    case ControlMethod::update: {
      // Errors come in this order: speed, colour, profile, keyboard, all of them before
      // applySettings is called.
      const SettingsRequest settings = settingsRequest(params);
      const auto profile = zeroBasedProfile(params);
      const auto keyboard = keyboardID(params);
      const auto changed = automation_.applySettings(settings, profile, keyboard);
      return ControlRecords::result(changed, AutomationText::settingsApplied(changed, settings));
    }

    case ControlMethod::applyPreset: {
      if (!params.preset) throw missingParameter("preset");
      // The preset is looked up among the stored presets before the profile and keyboard are
      // checked, and its id is passed on instead of the text.
      const ProfilePreset preset = findPreset(*params.preset);
      const auto profile = zeroBasedProfile(params);
      const auto keyboard = keyboardID(params);
      const auto changed = automation_.applyPreset(preset.id, profile, keyboard);
      return ControlRecords::result(changed, AutomationText::presetApplied(preset.name, changed));
    }

    case ControlMethod::watch:
      break;
  }
  // Reached by watch, which breaks out of the switch, and by any method value that matches no
  // case.
  throw std::invalid_argument("a watch is a stream and has no single result");
}

void ControlService::watch(std::int64_t id, AutomationEntry entry, const Send& send) const {
  // Subscribed before the acknowledgement, so that a change published after
  // it cannot be missed.
  auto changes = automation_.changes();
  ControlResult acknowledgement;
  acknowledgement.message = "开始监听快捷指令、命令行等自动化入口写入的配置";
  send(ControlResponse::success(id, std::move(acknowledgement)));

  // On the socket this token is the connection's: its close wakes the wait.
  const std::stop_token stop = TaskContext::current().stopToken;
  while (true) {
    std::optional<ExternalConfigurationChange> change;
    try {
      change = changes.next(stop);
    } catch (const CancellationError&) {
      return;
    } catch (const std::exception&) {
      return;  // the feed ended with an error: the stream is over all the same
    }
    // An empty change means the feed ended; a stop requested while a change arrived drops that
    // change instead of sending it.
    if (!change || stop.stop_requested()) return;
    if (entries_) {
      try {
        // The gate is checked again for every change, so switching the entry point off mid-watch
        // ends the stream with one failure and no record.
        entries_->ensureEnabled(entry);
      } catch (const std::exception& error) {
        send(ControlResponse::failure(id, controlFailure(error)));
        return;
      }
    }
    // A change that ControlRecords turns into no record is skipped silently, and the loop waits
    // for the next one.
    if (auto record = ControlRecords::change(change->keyboardID, change->change)) {
      ControlResult result;
      result.change = std::move(*record);
      send(ControlResponse::success(id, std::move(result)));
    }
  }
}

ProfilePreset ControlService::findPreset(std::string_view text) const {
  return PresetLookup::find(automation_.presets(), text);
}

// An absent keyboard means none was chosen; present text that KeyboardID::parse rejects is an
// error and is never treated as absent.
std::optional<KeyboardID> ControlService::keyboardID(const ControlParams& params) {
  if (!params.keyboard) return std::nullopt;
  if (auto id = KeyboardID::parse(*params.keyboard)) return id;
  throw ControlFailure("invalidArgument", "键盘 ID「" + *params.keyboard +
                                              "」格式不对，应为 046A:01E2@03100000 这样的形式");
}

// Example: 1 becomes 0 and 0 becomes -1, which is left for automation to refuse; only the smallest
// int64 is rejected, because subtracting one from it would overflow.
std::int64_t ControlService::zeroBased(std::int64_t value, std::string_view name) {
  if (value == std::numeric_limits<std::int64_t>::min()) {
    throw ControlFailure("invalidArgument",
                         "参数 " + std::string(name) + " 的值 " + std::to_string(value) + " 无效");
  }
  return value - 1;
}

SettingsRequest ControlService::settingsRequest(const ControlParams& params) {
  SettingsRequest request;
  // Speed is shifted like a profile number and colour is parsed from text, so only these two can
  // throw; effect, brightness and both sleep times pass through unchanged.
  if (params.speed) request.speed = zeroBased(*params.speed, "speed");
  if (params.color) request.color = SettingsRequest::Color::parse(*params.color);
  request.effect = params.effect;
  request.brightness = params.brightness;
  request.sleepSeconds = params.sleepSeconds;
  request.deepSleepMinutes = params.deepSleepMinutes;
  return request;
}

}  // namespace orvane
