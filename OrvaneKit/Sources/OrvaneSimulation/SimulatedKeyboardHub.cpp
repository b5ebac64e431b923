/*
 * Implements the simulated hub: construction sets up the configuration space, discovery builds
 * keyboard summaries from the scenario, and openChannel wires each SimulatedReportChannel back to
 * respond() through a weak pointer. All mutable state lives in state_ behind mutex_. List
 * subscribers, key subscribers, open channels and the reboot thread are registered there and
 * removed again by their own termination or close handlers. unplug() and plugIn() flip attachment
 * and publish the new list under the lock; unplug() also closes channels and ends key streams once
 * the lock is released. Channels and key streams asked for the second keyboard are passed to the
 * secondary hub, whose list is appended to this one's.
 */
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"

#include <algorithm>
#include <exception>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

namespace {

// The secondary hub is made with kSecondaryLocation; kPrimaryLocation is the default location of
// this hub's own keyboard ID.
constexpr std::uint32_t kSecondaryLocation = 0x03200000;
constexpr std::uint32_t kPrimaryLocation = 0x03100000;

// Fills one interface summary from its report sizes; interfaces with no listed collections leave
// `collections` empty.
HIDInterfaceSummary interface(std::uint64_t id, std::vector<HIDUsage> usages, int input, int output,
                              int feature, std::vector<HIDCollectionSummary> collections = {}) {
  HIDInterfaceSummary summary;
  summary.id = id;
  summary.usages = std::move(usages);
  summary.maxInputReportSize = input;
  summary.maxOutputReportSize = output;
  summary.maxFeatureReportSize = feature;
  summary.collections = std::move(collections);
  return summary;
}

// The only entry listed in the "unsupported" scenario: it has one interface carrying only usage
// 0x0001/0x0006, so it never offers the vendor or OTA page.
KeyboardSummary unsupportedSummary() {
  KeyboardSummary summary;
  summary.id = SimulatedKeyboardHub::unsupportedKeyboardID;
  summary.product = "ZE 200 RA";
  summary.manufacturer = "ORVANE";
  summary.transport = "USB";
  summary.releaseNumber = 0x0102;
  summary.interfaces = {interface(11, {{0x0001, 0x0006}}, 8, 1, 0)};
  return summary;
}

}  // namespace

// Construction

std::shared_ptr<SimulatedKeyboardHub> SimulatedKeyboardHub::make(
    Scenario scenario, Diagnostics diagnostics, std::optional<KeyboardID> deviceID) {
  // Token is private, so only the class can build a hub; every hub therefore sits in a shared_ptr
  // and weak_from_this() is valid in the handlers below.
  return std::make_shared<SimulatedKeyboardHub>(Token{}, std::move(scenario),
                                                std::move(diagnostics), deviceID);
}

SimulatedKeyboardHub::SimulatedKeyboardHub(Token, Scenario scenario, Diagnostics diagnostics,
                                           std::optional<KeyboardID> deviceID)
    : scenario_(std::move(scenario)),
      diagnostics_(std::move(diagnostics)),
      deviceID_(deviceID.value_or(
          KeyboardID{KeyboardModel::makerVendorID, scenario_.model.productID, kPrimaryLocation})),
      stateFile_(scenario_.sharedState
                     ? std::optional<SimulatedKeyboardStateFile>(*scenario_.sharedState)
                     : std::nullopt) {
  // The second keyboard is a full hub of its own, built from a copy of the scenario.
  // additionalDevice is cleared so that it does not build a third, and it gets a fixed battery of
  // 53 %, not charging, and the secondary location.
  if (scenario_.additionalDevice) {
    Scenario second = scenario_;
    second.additionalDevice = false;
    second.batteryPercent = 53;
    second.charging = false;
    secondary_ = make(
        std::move(second), diagnostics_,
        KeyboardID{KeyboardModel::makerVendorID, scenario_.model.productID, kSecondaryLocation});
  }

  // The model's initial space is used unless the state file yields a stored one of this size; when
  // it yields none, the initial space is written out under the file lock.
  std::vector<std::uint8_t> space = initialConfiguration(scenario_.model);
  if (stateFile_) {
    SimulatedKeyboardStateFile::Lock lock(*stateFile_);
    if (auto stored = stateFile_->read(space.size())) {
      space = std::move(*stored);
    } else {
      stateFile_->write(space);
    }
  }

  // state_ is filled without mutex_ because no other thread can reach the hub before construction
  // ends. The keyboard starts attached in every scenario except Device::none.
  Device& device = state_.device;
  device.attached = scenario_.device != Scenario::Device::none;
  device.releaseNumber = scenario_.firmwareVersion;
  device.crc = scenario_.firmwareCRC;
  device.config = std::move(space);
  device.battery = scenario_.batteryPercent;
  device.charging = scenario_.charging;
}

// The reboot thread is moved out under the lock and stopped after it is released, because that
// thread locks mutex_ itself in unplug() and completeReboot().
SimulatedKeyboardHub::~SimulatedKeyboardHub() {
  std::jthread reboot;
  {
    std::lock_guard lock(mutex_);
    reboot = std::move(state_.reboot);
  }
  stopThread(std::move(reboot));
}

// An empty thread is a no-op. Otherwise a stop is requested, then the thread is joined; it is
// detached instead when called on that same thread, since a jthread cannot join itself.
void SimulatedKeyboardHub::stopThread(std::jthread thread) {
  if (!thread.joinable()) return;
  thread.request_stop();
  // The restart may itself drop the last reference to the hub.
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
  } else {
    thread.join();
  }
}

std::vector<std::uint8_t> SimulatedKeyboardHub::initialConfiguration(const KeyboardModel& model) {
  // Layout: three 64-byte profile blocks at offsets 0, 64 and 128, and bytes 192–319 filled with
  // 0xFF. Each block gets its 9 header bytes, 0xFF at byte 25, then 0x2C,0x01 at 34–35 (300
  // little-endian) and 0x1E,0x00 at 36–37 (30).
  std::vector<std::uint8_t> space(configurationSize, 0x00);
  std::fill(space.begin() + 192, space.begin() + 320, 0xFF);
  const std::uint8_t profiles[3][9] = {
      {0x01, 0x12, 0x04, 0x02, 0x00, 0x00, 0x33, 0xFF, 0x33},
      {0x01, 0x00, 0x04, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x00, 0x03, 0x04, 0x02, 0x00, 0xFF, 0x00, 0x00, 0xFF},
  };
  for (std::size_t p = 0; p < 3; ++p) {
    std::copy(std::begin(profiles[p]), std::end(profiles[p]), space.begin() + 64 * p);
    space[64 * p + 25] = 0xFF;
    space[64 * p + 34] = 0x2C;
    space[64 * p + 35] = 0x01;
    space[64 * p + 36] = 0x1E;
    space[64 * p + 37] = 0x00;
  }
  // Byte 20 of the first block is set after the loop, so no profile copy overwrites it.
  space[20] = 0x01;
  // The low six bits of byte 1 in each block are taken as the effect code. For each of the first
  // profileCount blocks (at most 512/64 = 8), an unknown code replaces the whole byte with the
  // model's first effect. For example, with profileCount 4, block 3's byte 193 is 0xFF, so code
  // 0x3F is checked.
  if (!model.lightingEffects.empty()) {
    const std::size_t blocks = configurationSize / 64;
    for (std::size_t p = 0; p < blocks && static_cast<int>(p) < model.profileCount; ++p) {
      std::uint8_t& effect = space[64 * p + 1];
      if (!model.effect(effect & 0x3F)) effect = model.lightingEffects.front().rawValue;
    }
  }
  return space;
}

// Discovery

KeyboardSummary SimulatedKeyboardHub::summary(const Device& device) const {
  KeyboardSummary summary;
  summary.id = deviceID_;
  // Reports "TAROK 75" for that model and the model name for any other. Interfaces 1 and 2 are
  // always listed; the OTA interface 3 appears only for a wired connection to a model with OTA.
  summary.product =
      scenario_.model == KeyboardModel::tarok75() ? std::string("TAROK 75") : scenario_.model.name;
  summary.manufacturer = "ORVANE";
  summary.transport = scenario_.wireless ? "Bluetooth Low Energy" : "USB";
  summary.releaseNumber = device.releaseNumber;
  summary.interfaces.push_back(interface(1, {{0x0001, 0x0006}}, 8, 1, 64));
  HIDCollectionSummary vendor;
  vendor.usage = {vendorUsagePage, 0x0092};
  vendor.inputReports = {{4, 64}};
  vendor.outputReports = {{4, 64}};
  summary.interfaces.push_back(interface(
      2, {{0x0001, 0x0006}, {0x000C, 0x0001}, {vendorUsagePage, 0x0092}}, 64, 64, 0, {vendor}));
  if (!scenario_.wireless && scenario_.model.ota) {
    HIDCollectionSummary ota;
    ota.usage = {otaUsagePage, 0x0000};
    ota.inputReports = {{5, 64}};
    ota.outputReports = {{5, 64}};
    ota.featureReports = {{5, 64}};
    summary.interfaces.push_back(interface(3, {{otaUsagePage, 0x0000}}, 64, 64, 64, {ota}));
  }
  return summary;
}

// The secondary's list is read first, taking its own mutex while this hub's is held. A detached
// keyboard leaves only the secondary's entries, and the unsupported scenario lists only its own
// entry.
std::vector<KeyboardSummary> SimulatedKeyboardHub::keyboardList(const Device& device) const {
  std::vector<KeyboardSummary> second;
  if (secondary_) second = secondary_->currentList();
  if (!device.attached) return second;
  switch (scenario_.device) {
    case Scenario::Device::none:
      return {};
    case Scenario::Device::unsupported:
      return {unsupportedSummary()};
    case Scenario::Device::tarok75:
      break;
  }
  // This keyboard comes first, followed by the secondary's entries.
  std::vector<KeyboardSummary> list{summary(device)};
  list.insert(list.end(), second.begin(), second.end());
  return list;
}

std::vector<KeyboardSummary> SimulatedKeyboardHub::currentList() const {
  std::lock_guard lock(mutex_);
  return keyboardList(state_.device);
}

// A snapshot taken under the lock.
std::vector<KeyboardSummary> SimulatedKeyboardHub::keyboards() { return currentList(); }

bool SimulatedKeyboardHub::hotPlugWithin(std::chrono::nanoseconds) { return false; }

// Lists are published under the hub's lock, so that two changes racing each
// other cannot leave an older list as the newest one a subscriber keeps. A
// yield only queues the value: it runs no code of the subscriber.
void SimulatedKeyboardHub::publishLocked(const std::vector<KeyboardSummary>& list) {
  for (const auto& [id, continuation] : state_.listSubscribers) continuation.yield(list);
}

AsyncStream<std::vector<KeyboardSummary>> SimulatedKeyboardHub::updates() {
  // Each subscriber keeps only the newest list. The current list is yielded and the continuation
  // registered under one lock, so no publish can fall between the two.
  auto [stream, continuation] =
      AsyncStream<std::vector<KeyboardSummary>>::make(BufferingPolicy::bufferingNewest(1));
  std::lock_guard lock(mutex_);
  const std::uint64_t id = state_.nextSubscriber++;
  // Removes the subscriber when its stream ends. `removed` outlives the inner scope, so the
  // continuation is destroyed only after mutex_ is released. If the hub is already gone, nothing
  // is done.
  continuation.onTermination([weak = weak_from_this(), id] {
    auto hub = weak.lock();
    if (!hub) return;
    ListContinuation removed;
    {
      std::lock_guard lock(hub->mutex_);
      auto found = hub->state_.listSubscribers.find(id);
      if (found == hub->state_.listSubscribers.end()) return;
      removed = std::move(found->second);
      hub->state_.listSubscribers.erase(found);
    }
  });
  continuation.yield(keyboardList(state_.device));
  state_.listSubscribers.emplace(id, std::move(continuation));
  return std::move(stream);
}

// Channels

std::shared_ptr<HIDReportChannel> SimulatedKeyboardHub::openChannel(KeyboardID keyboard,
                                                                    std::uint16_t usagePage,
                                                                    std::uint8_t reportID,
                                                                    std::stop_token stop) {
  // Cancellation is checked before any work. A request for the second keyboard is then handed
  // whole to its hub.
  checkCancellation(stop);
  if (secondary_ && keyboard == secondary_->deviceID()) {
    return secondary_->openChannel(keyboard, usagePage, reportID, std::move(stop));
  }
  // OTA channels wait the extra otaReplyDelay on top of the usual reply delay.
  auto delay = scenario_.replyDelay;
  if (usagePage == otaUsagePage) delay += scenario_.otaReplyDelay;
  // The channel is built before the lock is taken. Its responder holds the hub weakly and returns
  // no replies once the hub is gone.
  auto channel = std::make_shared<SimulatedReportChannel>(
      reportID, delay, [weak = weak_from_this(), usagePage](std::span<const std::uint8_t> report) {
        auto hub = weak.lock();
        if (!hub) return std::vector<Report>{};
        return hub->respond(report, usagePage);
      });
  {
    std::lock_guard lock(mutex_);
    // Checks run in order: attachment, a known ID, an entry in the current list, the page, and
    // then access. For example, in the unsupported scenario deviceID_ passes the ID check but is
    // not in the list, so deviceNotFound is thrown.
    if (!state_.device.attached) throw OrvaneError::deviceNotFound(keyboard);
    if (keyboard != deviceID_ && keyboard != unsupportedKeyboardID) {
      throw OrvaneError::deviceNotFound(keyboard);
    }
    // The requested keyboard's own summary decides, so that a channel never
    // opens to another device than the one asked for.
    const auto list = keyboardList(state_.device);
    const auto found = std::find_if(list.begin(), list.end(), [&](const KeyboardSummary& entry) {
      return entry.id == keyboard;
    });
    if (found == list.end()) throw OrvaneError::deviceNotFound(keyboard);
    if (!found->exposes(usagePage)) throw OrvaneError::interfaceNotFound(usagePage);
    if (scenario_.accessDenied && usagePage == vendorUsagePage) {
      throw OrvaneError::accessDenied();
    }
    // Only a channel that passed every check is registered; when a check throws, the channel is
    // simply dropped.
    state_.channels.emplace(channel->id(), channel);
  }
  // Declaring `removed` before the lock guard makes the channel outlive the guard, so it is
  // destroyed only after mutex_ is released.
  channel->setCloseHandler([weak = weak_from_this()](const UUID& id) {
    auto hub = weak.lock();
    if (!hub) return;
    std::shared_ptr<SimulatedReportChannel> removed;
    std::lock_guard lock(hub->mutex_);
    auto found = hub->state_.channels.find(id);
    if (found == hub->state_.channels.end()) return;
    removed = std::move(found->second);
    hub->state_.channels.erase(found);
  });
  return channel;
}

// Key events

AsyncStream<Traced<KeyEvent>> SimulatedKeyboardHub::keyEvents(KeyboardID keyboard) {
  // The second keyboard's events come from its own hub.
  if (secondary_ && keyboard == secondary_->deviceID()) return secondary_->keyEvents(keyboard);
  auto [stream, continuation] =
      AsyncStream<Traced<KeyEvent>>::make(BufferingPolicy::bufferingNewest(512));
  KeyCaptureDiagnostics capture(diagnostics_);
  bool attached = false;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    // The subscriber is registered only while the keyboard is attached. The attachment test and
    // the registration share one lock, so an unplug() either sees the subscriber or happens first.
    attached = state_.device.attached;
    if (attached) {
      id = state_.nextSubscriber++;
      state_.keySubscribers.emplace(id, KeySubscriber{continuation, capture});
    }
  }
  // With no keyboard attached, the stream is returned already finished with deviceNotFound, and
  // the failure is recorded in its diagnostics.
  if (!attached) {
    const auto error = OrvaneError::deviceNotFound(keyboard);
    capture.fail(error);
    continuation.finish(std::make_exception_ptr(error));
    return std::move(stream);
  }
  // The diagnostics record a stop each time the stream ends. As in the close handler, the removed
  // subscriber is destroyed only after the lock is released.
  continuation.onTermination([weak = weak_from_this(), id, capture] {
    capture.finish(DiagnosticOutcome::stopped);
    auto hub = weak.lock();
    if (!hub) return;
    std::optional<KeySubscriber> removed;
    std::lock_guard lock(hub->mutex_);
    auto found = hub->state_.keySubscribers.find(id);
    if (found == hub->state_.keySubscribers.end()) return;
    removed.emplace(std::move(found->second));
    hub->state_.keySubscribers.erase(found);
  });
  return std::move(stream);
}

void SimulatedKeyboardHub::pressKey(HIDUsage usage, bool isDown, std::uint64_t timestamp) {
  // Subscribers are copied under the lock and fed outside it. Each one gets its own stamp, and the
  // outcome of its yield is recorded. With no subscribers, nothing happens.
  std::vector<KeySubscriber> subscribers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, subscriber] : state_.keySubscribers) subscribers.push_back(subscriber);
  }
  for (const auto& subscriber : subscribers) {
    Traced<KeyEvent> event{KeyEvent{usage, isDown, timestamp}, subscriber.observation.stamp()};
    subscriber.observation.recordYield(subscriber.continuation.yield(std::move(event)));
  }
}

// Input monitoring

InputMonitoringStatus SimulatedKeyboardHub::accessStatus() {
  // Both answers follow the scenario's accessDenied flag alone.
  return scenario_.accessDenied ? InputMonitoringStatus::denied : InputMonitoringStatus::granted;
}

bool SimulatedKeyboardHub::requestAccess(std::stop_token) { return !scenario_.accessDenied; }

// Attachment

void SimulatedKeyboardHub::unplug() {
  // Subscribers, channels and the OTA transfer are taken out under the lock, and the new list is
  // published there. Because the maps are emptied first, the close and termination handlers
  // triggered later find nothing to remove.
  std::map<std::uint64_t, KeySubscriber> keySubscribers;
  std::map<UUID, std::shared_ptr<SimulatedReportChannel>> channels;
  {
    std::lock_guard lock(mutex_);
    state_.device.attached = false;
    state_.device.ota = OTAState{};
    keySubscribers.swap(state_.keySubscribers);
    channels.swap(state_.channels);
    publishLocked(keyboardList(state_.device));
  }
  // Channels are closed and key streams finished with `disconnected` only after mutex_ is
  // released.
  for (auto& [id, channel] : channels) channel->closeMailbox();
  for (auto& [id, subscriber] : keySubscribers) {
    subscriber.observation.finish(DiagnosticOutcome::disconnected);
    subscriber.continuation.finish(std::make_exception_ptr(OrvaneError::disconnected()));
  }
}

void SimulatedKeyboardHub::plugIn() {
  // A no-op in the scenario with no keyboard. Channels and key streams ended by unplug() are not
  // restored.
  if (scenario_.device == Scenario::Device::none) return;
  std::lock_guard lock(mutex_);
  state_.device.attached = true;
  publishLocked(keyboardList(state_.device));
}

// Inspection

int SimulatedKeyboardHub::writeCount() const {
  // Counts only write commands that were accepted.
  std::lock_guard lock(mutex_);
  return state_.writes;
}

std::size_t SimulatedKeyboardHub::keyListenerCount() const {
  std::lock_guard lock(mutex_);
  return state_.keySubscribers.size();
}

std::vector<std::uint8_t> SimulatedKeyboardHub::configurationBytes() const {
  std::lock_guard lock(mutex_);
  return state_.device.config;
}

std::uint16_t SimulatedKeyboardHub::releaseNumber() const {
  std::lock_guard lock(mutex_);
  return state_.device.releaseNumber;
}

std::uint32_t SimulatedKeyboardHub::firmwareCRC() const {
  std::lock_guard lock(mutex_);
  return state_.device.crc;
}

SimulatedKeyboardHub::OTAState SimulatedKeyboardHub::otaState() const {
  std::lock_guard lock(mutex_);
  return state_.device.ota;
}

// Responders

std::vector<SimulatedKeyboardHub::Report> SimulatedKeyboardHub::respond(
    std::span<const std::uint8_t> report, std::uint16_t usagePage) {
  // An OTA report gets the replies of the OTA protocol, a vendor request exactly one reply, and
  // any other page none.
  if (usagePage == otaUsagePage) return respondToOTAReport(report);
  if (usagePage == vendorUsagePage) return {respondToVendorRequest(report)};
  return {};
}

}  // namespace orvane
