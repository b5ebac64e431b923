/*
 * Wires the keyboard services into one bundle and offers three operations over it: a relayed
 * stream of discovery lists, a factory for keyboard automation, and a profile write. The
 * constructor builds every service over one exclusive channel provider. keyboardUpdates starts one
 * relay thread per stream. That relay hands each discovery list to the sightings, then the shared
 * configuration writer, then the stream. makeAutomation and updateProfile both reach devices
 * through the bundle's inspector and that same shared writer.
 */
#include "OrvaneCore/Automation/CoreServices.hpp"

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/ConfigurationIntent.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

// Members are built in declaration order, which this list follows. channels_ exists before the
// inspector, configurator and firmware service take it. The firmware service copies `discovery`
// and `diagnostics` before discovery_ and diagnostics_ move them, so reordering the member
// declarations would hand those services moved-from values.
CoreServices::CoreServices(std::shared_ptr<KeyboardDiscoveryPort> discovery,
                           std::shared_ptr<ReportChannelProvider> channels,
                           std::shared_ptr<FirmwareCatalogPort> catalog,
                           std::shared_ptr<FirmwareDownloadPort> downloader,
                           FirmwareFlasher::Timeouts timeouts, std::shared_ptr<DeviceLockPort> lock,
                           Diagnostics diagnostics, FirmwareUpdateService::Clock clock)
    : sightings_(std::make_shared<KeyboardSightings>()),
      channels_(std::make_shared<ExclusiveChannelProvider>(
          std::move(channels), std::make_shared<ExclusiveChannelProvider::Gate>(), std::move(lock),
          diagnostics)),
      inspector_(channels_, diagnostics),
      configurator_(channels_, diagnostics),
      writer_(std::make_shared<KeyboardConfigurationWriter>(configurator_)),
      firmware_(std::move(catalog), std::move(downloader), channels_, discovery, timeouts,
                diagnostics, std::move(clock)),
      discovery_(std::move(discovery)),
      diagnostics_(std::move(diagnostics)),
      relays_(std::make_shared<OwnedThreads>()) {}

AsyncStream<std::vector<KeyboardSummary>> CoreServices::keyboardUpdates() const {
  using List = std::vector<KeyboardSummary>;
  // bufferingNewest(1) keeps only the latest unread list: a reader three lists behind gets the
  // third on its next read.
  auto [stream, continuation] = AsyncStream<List>::make(BufferingPolicy::bufferingNewest(1));
  // The relay carries the caller's task context (trace context and origin)
  // with the relay's own stop token, which the stream's end requests.
  TaskContext context = TaskContext::capture();
  auto updates = std::make_shared<AsyncStream<List>>(discovery_->updates());
  // An init-capture: clang 14 cannot capture a structured binding by name.
  auto stopSource = relays_->start([context, updates, writer = writer_, sightings = sightings_,
                                    continuation = continuation](std::stop_token stop) mutable {
    context.stopToken = stop;
    TaskContext::Scope scope(context);
    while (true) {
      std::optional<List> list;
      try {
        list = updates->next(stop);
      } catch (const CancellationError&) {
        break;
      }
      // An empty result means discovery's stream ended. The stop check also drops a list that
      // arrived after the stop was requested.
      if (!list || stop.stop_requested()) break;
      // The sightings and the writer see every list, also those a slow
      // reader of the newest-one stream misses.
      sightings->record(*list);
      writer->updateConnected(*list);
      continuation.yield(std::move(*list));
    }
    // Reached on every way out of the loop, so the reader always sees the stream end.
    continuation.finish();
  });
  // Ending the stream from the reader's side requests the relay's stop, which the relay sees
  // through `stop`.
  continuation.onTermination([stopSource]() mutable { stopSource.request_stop(); });
  return std::move(stream);
}

KeyboardAutomation CoreServices::makeAutomation(PresetLibrary presets,
                                                std::shared_ptr<const FirmwareActivity> activity,
                                                std::shared_ptr<ConfigurationChangeFeed> feed,
                                                std::shared_ptr<CrossProcessSignalPort> signals,
                                                KeyboardAutomation::Timing timing,
                                                KeyboardAutomation::Clock clock) const {
  auto writer = writer_;
  // The inspector is copied into each closure, while the writer pointer is shared, so the
  // automation's writes go through the same writer as the bundle's own.
  const KeyboardInspector inspector = inspector_;
  std::optional<KeyboardAutomation::FirmwareActivityView> activityView;
  // Without an activity the view stays empty, and the automation then treats no keyboard as under
  // update.
  if (activity) activityView = KeyboardAutomation::FirmwareActivityView::of(std::move(activity));
  return KeyboardAutomation(
      discovery_,
      [inspector](const KeyboardSummary& keyboard) { return inspector.snapshot(keyboard); },
      [inspector](const KeyboardSummary& keyboard) { return inspector.battery(keyboard); },
      [inspector](const KeyboardSummary& keyboard) { return inspector.configuration(keyboard); },
      [writer](const ConfigurationIntent& intent, const KeyboardSummary& keyboard) {
        return writer->apply(intent, keyboard);
      },
      [presets] { return presets.list(); }, std::move(feed), std::move(signals),
      std::move(activityView), sightings_, timing, std::move(clock));
}

ProfileConfig CoreServices::updateProfile(int index, const ProfilePatch& patch,
                                          const KeyboardSummary& keyboard) const {
  const auto configuration =
      writer_->apply(ConfigurationIntent::withProfilePatch(index, patch), keyboard);
  // The writer returns the configuration read back after the write; a missing block for `index`
  // means the write is not taken as applied.
  auto block = configuration.profile(index);
  if (!block) throw OrvaneError::writeNotApplied("配置档读回缺失");
  return *block;
}

}  // namespace orvane
