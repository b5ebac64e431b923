#include "Direct/DirectStack.hpp"

#include <system_error>

#include "Direct/ToolVersion.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneStack/KeyboardStack.hpp"
#include "OrvaneStack/SharedFileStores.hpp"
#include "Output/CLIError.hpp"

namespace orvane {

ControlFailure inputMonitoringFailure(InputMonitoringStatus status) {
  std::string message = status == InputMonitoringStatus::denied ? "没有「输入监控」权限"
                                                                : "还没有授予「输入监控」权限";
  // The platform's permission is the udev rule that lets the logged-in user
  // open the keyboards' hidraw nodes; it is the same for every program the
  // user runs, the terminal and AI clients alike.
  message +=
      "：ORVANE Ruzezuv 没在运行时，orvane 直接连接键盘，需要 udev 规则 70-orvane-ruzezuv.rules "
      "允许当前用户读写键盘（装到 /etc/udev/rules.d/ 后重新插拔键盘）";
  message += "；也可以先打开 ORVANE Ruzezuv，命令会经由它执行";
  return ControlFailure("accessDenied", std::move(message));
}

namespace {

KeyboardStack::Keyboards keyboardsFor(const SharedLocations& locations) {
  if (locations.simulation) {
    return SimulatedKeyboards::named(*locations.simulation, locations);
  }
  return HidrawKeyboards{.threadName = "orvane.HID"};
}

}  // namespace

std::shared_ptr<LocalControl> buildDirectStack(const SharedLocations& locations) {
  const Diagnostics diagnostics = Diagnostics::disabled();
  const SharedFileStores stores =
      SharedFileStores::at(locations, SharedLocations::processEnvironment(), diagnostics);
  std::shared_ptr<KeyboardStack> stack;
  try {
    stack = std::make_shared<KeyboardStack>(KeyboardStack::Settings{
        .keyboards = keyboardsFor(locations),
        .diagnostics = diagnostics,
        // Only checked, never asked for. Without access the HID side built so
        // far closes its nodes and joins its thread before the refusal
        // reaches the caller.
        .admit =
            [](InputMonitoringStatus status) {
              if (status != InputMonitoringStatus::granted) {
                throw CLIError::rejected(inputMonitoringFailure(status));
              }
            },
        // The tool does no firmware work: no catalog, no firmware activity.
        .lock = stores.lock,
        .presets = stores.presets,
        .signals = stores.signals,
        .entries =
            KeyboardStack::Entries{
                .preferences = stores.automationPreferences,
                .activity = stores.activity,
                .route = AutomationRoute::direct,
            },
        .version = toolControlVersion(),
    });
  } catch (const std::system_error& error) {
    throw CLIError::failed(std::string("无法启动 HID 线程：") + error.what());
  }

  const KeyboardStack* parts = stack.get();
  std::vector<LocalControl::Task> tasks;
  // Listening keeps the writer's set of connected keyboards and the
  // sightings current; the lists themselves are not needed here.
  tasks.emplace_back([parts](std::stop_token stop) {
    auto updates = parts->services().keyboardUpdates();
    while (updates.next(stop)) {
    }
  });
  // Changes written by the application or another tool reach a direct-route
  // watch through the feed.
  tasks.emplace_back([parts](std::stop_token) { parts->automation().relayExternalChanges(); });

  LocalControl::Responder responder =
      [parts](const ControlRequest& request, const LocalControl::Send& send, std::stop_token stop) {
        TaskContext::StopScope scope(std::move(stop));
        try {
          parts->service().respond(request, send);
        } catch (const CancellationError&) {
        }
      };
  return std::make_shared<LocalControl>(std::move(responder), std::move(stack), std::move(tasks));
}

}  // namespace orvane
