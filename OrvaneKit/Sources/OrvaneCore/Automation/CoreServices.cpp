#include "OrvaneCore/Automation/CoreServices.hpp"

#include <thread>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

CoreServices::CoreServices(std::shared_ptr<KeyboardDiscoveryPort> discovery,
                           std::shared_ptr<ReportChannelProvider> channels,
                           std::shared_ptr<DeviceLockPort> lock, Diagnostics diagnostics)
    : sightings_(std::make_shared<KeyboardSightings>()),
      channels_(std::make_shared<ExclusiveChannelProvider>(
          std::move(channels), std::make_shared<ExclusiveChannelProvider::Gate>(), std::move(lock),
          diagnostics)),
      configurator_(channels_, diagnostics),
      writer_(std::make_shared<KeyboardConfigurationWriter>(configurator_)),
      discovery_(std::move(discovery)),
      diagnostics_(std::move(diagnostics)) {}

AsyncStream<std::vector<KeyboardSummary>> CoreServices::keyboardUpdates() const {
  using List = std::vector<KeyboardSummary>;
  auto [stream, continuation] = AsyncStream<List>::make(BufferingPolicy::bufferingNewest(1));
  // The relay is a thread of its own, not of the caller, carrying the
  // caller's task context (trace context and origin) with a stop token that
  // the stream's end requests. It holds the stream's continuation, so it is
  // detached: the stream's end stops it, and it holds only shared references.
  auto stopSource = std::make_shared<std::stop_source>();
  TaskContext context = TaskContext::capture();
  context.stopToken = stopSource->get_token();
  auto updates = std::make_shared<AsyncStream<List>>(discovery_->updates());
  // An init-capture: clang 14 cannot capture a structured binding by name.
  std::thread(context.bind([updates, writer = writer_, sightings = sightings_,
                            continuation = continuation] {
    const std::stop_token stop = TaskContext::current().stopToken;
    while (true) {
      std::optional<List> list;
      try {
        list = updates->next(stop);
      } catch (const CancellationError&) {
        break;
      }
      if (!list || stop.stop_requested()) break;
      // The sightings and the writer see every list, also those a slow
      // reader of the newest-one stream misses.
      sightings->record(*list);
      writer->updateConnected(*list);
      continuation.yield(std::move(*list));
    }
    continuation.finish();
  })).detach();
  continuation.onTermination([stopSource] { stopSource->request_stop(); });
  return std::move(stream);
}

KeyboardAutomation CoreServices::makeAutomation(
    KeyboardReads reads, PresetLibrary presets,
    std::optional<KeyboardAutomation::FirmwareActivityView> activity,
    std::shared_ptr<ConfigurationChangeFeed> feed, std::shared_ptr<CrossProcessSignalPort> signals,
    KeyboardAutomation::Timing timing, KeyboardAutomation::Clock clock) const {
  auto writer = writer_;
  return KeyboardAutomation(
      discovery_, std::move(reads.snapshot), std::move(reads.battery),
      std::move(reads.configuration),
      [writer](const ConfigurationIntent& intent, const KeyboardSummary& keyboard) {
        return writer->apply(intent, keyboard);
      },
      [presets] { return presets.list(); }, std::move(feed), std::move(signals),
      std::move(activity), sightings_, timing, std::move(clock));
}

ProfileConfig CoreServices::updateProfile(int index, const ProfilePatch& patch,
                                          const KeyboardSummary& keyboard) const {
  const auto configuration =
      writer_->apply(ConfigurationIntent::withProfilePatch(index, patch), keyboard);
  auto block = configuration.profile(index);
  if (!block) throw OrvaneError::writeNotApplied("配置档读回缺失");
  return *block;
}

}  // namespace orvane
