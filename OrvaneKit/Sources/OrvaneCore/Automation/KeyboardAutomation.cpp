/*
 * Implements the automation service: choosing the keyboard a request means, checking it, and
 * reading or writing it through the closures given at construction. Every request first calls
 * keyboards(), whose first completed call paces discovery and marks the shared discovery state
 * settled. It then resolves the keyboard, its model and the update and vendor-interface checks
 * before any device call. Writes funnel through write and commit, which apply the intent, publish
 * the result on the feed and post the signal. relayExternalChanges takes the reverse path, turning
 * other processes' signals into reads published on the same feed.
 */
#include "OrvaneCore/Automation/KeyboardAutomation.hpp"

#include <algorithm>

#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

namespace {

using namespace std::chrono_literals;

std::stop_token currentStopToken() { return TaskContext::current().stopToken; }

bool anyReady(const std::vector<KeyboardSummary>& keyboards) {
  return std::any_of(keyboards.begin(), keyboards.end(),
                     [](const KeyboardSummary& keyboard) { return keyboard.hasVendorInterface(); });
}

// Ranges are tested on the value taken as unsigned, so that every negative
// number is out of range.
bool atMost(std::int64_t value, std::uint64_t limit) {
  // For example -1 becomes 2^64-1, which exceeds a limit of 4, while 0 through 4 pass.
  return static_cast<std::uint64_t>(value) <= limit;
}

bool offOrWithin(std::int64_t value, const ClosedIntRange& range) {
  // Zero means off and always passes. Any other value, including a negative one turned into a
  // number near 2^64, must lie within the range's bounds.
  const auto raw = static_cast<std::uint64_t>(value);
  return raw == 0 || (raw >= static_cast<std::uint64_t>(range.lowerBound) &&
                      raw <= static_cast<std::uint64_t>(range.upperBound));
}

// 0 <= profile < profileCount, a negative profile being out of range.
bool profileInRange(std::int64_t profile, const KeyboardModel& model) {
  // With profileCount 3, profiles 0 to 2 pass while 3 and -1 fail. A negative count is clamped to
  // 0, so that no profile passes.
  return static_cast<std::uint64_t>(profile) <
         static_cast<std::uint64_t>(std::max(model.profileCount, 0));
}

}  // namespace

KeyboardAutomation::Timing KeyboardAutomation::Timing::standard() { return {3s, 300ms, 100ms}; }

KeyboardAutomation::Timing KeyboardAutomation::Timing::immediate() { return {0ns, 0ns, 0ns}; }

KeyboardAutomation::Clock KeyboardAutomation::continuousClock() { return sleepForContinuous; }

KeyboardAutomation::KeyboardAutomation(
    std::shared_ptr<KeyboardDiscoveryPort> discovery, Snapshot snapshot, ReadBattery readBattery,
    Read read, Apply apply, LoadPresets loadPresets, std::shared_ptr<ConfigurationChangeFeed> feed,
    std::shared_ptr<CrossProcessSignalPort> signals, std::optional<FirmwareActivityView> activity,
    std::shared_ptr<KeyboardSightings> sightings, Timing timing, Clock clock)
    : discovery_(std::move(discovery)),
      snapshot_(std::move(snapshot)),
      readBattery_(std::move(readBattery)),
      read_(std::move(read)),
      apply_(std::move(apply)),
      loadPresets_(std::move(loadPresets)),
      feed_(std::move(feed)),
      signals_(std::move(signals)),
      activity_(std::move(activity)),
      sightings_(std::move(sightings)),
      timing_(timing),
      clock_(std::move(clock)),
      discoveryState_(std::make_shared<DiscoveryState>()) {}

// MARK: Discovery and resolution

std::vector<KeyboardSummary> KeyboardAutomation::discoverKeyboards() const {
  {
    std::lock_guard lock(discoveryState_->mutex);
    // Once settled, later calls take discovery's list with no pacing. The lock is released before
    // polling, so two first calls running together may each poll.
    if (discoveryState_->settled) return discovery_->keyboards();
  }
  // A keyboard that is still being enumerated shows its vendor interface a
  // moment after it appears: poll until one is ready or the time is up. While
  // discovery is still hearing of interfaces coming and going, let the list
  // settle and read it once more; a list that discovery already had complete
  // (a keyboard attached before the process started) is taken as it is. Only
  // poll intervals count, not the time discovery itself takes.
  const std::stop_token stop = currentStopToken();
  std::chrono::nanoseconds elapsed{0};
  auto list = discovery_->keyboards();
  // With Timing::standard() this is at most 30 sleeps of 100 ms before elapsed reaches 3 s. With a
  // zero poll the loop never runs, so Timing::immediate() takes the first list.
  while (!anyReady(list) && elapsed < timing_.discoveryTimeout && timing_.poll > 0ns) {
    checkCancellation(stop);
    clock_(timing_.poll, stop);
    elapsed += timing_.poll;
    list = discovery_->keyboards();
  }
  // With standard timing this adds one 300 ms sleep and one more listing, and only when some
  // keyboard is already ready.
  if (anyReady(list) && timing_.settle > 0ns && discovery_->hotPlugWithin(timing_.settle)) {
    clock_(timing_.settle, stop);
    list = discovery_->keyboards();
  }
  std::lock_guard lock(discoveryState_->mutex);
  // Set even when time ran out with no ready keyboard, so only the first completed call waits. A
  // call that ends in CancellationError leaves it unset, and the next call paces again.
  discoveryState_->settled = true;
  return list;
}

std::vector<KeyboardSummary> KeyboardAutomation::keyboards() const {
  std::vector<KeyboardSummary> known;
  for (auto& keyboard : discoverKeyboards()) {
    // Keyboards whose vendor and product pair the catalog lacks are dropped here, so they are
    // neither returned nor recorded.
    if (KeyboardModel::findRow(keyboard.id.vendorID, keyboard.id.productID)) {
      known.push_back(std::move(keyboard));
    }
  }
  // Recording here makes every listed keyboard count as sighted for later lookups by identifier in
  // keyboard().
  sightings_->record(known);
  return known;
}

KeyboardSummary KeyboardAutomation::keyboard(const std::optional<KeyboardID>& id) const {
  auto list = keyboards();
  if (!id) {
    if (list.empty()) {
      // An empty list while any keyboard is under update reports firmwareUpdateInProgress rather
      // than noKeyboard.
      if (activity_ && activity_->isAnyBusy()) throw AutomationError::firmwareUpdateInProgress();
      throw AutomationError::noKeyboard();
    }
    if (list.size() == 1) return list.front();
    std::vector<KeyboardSummary> ready;
    std::copy_if(list.begin(), list.end(), std::back_inserter(ready),
                 [](const KeyboardSummary& keyboard) { return keyboard.hasVendorInterface(); });
    // For example, two listed keyboards of which one shows its vendor interface resolve to that
    // one. With none ready, the error carries the whole list; with several ready, only the ready
    // ones.
    if (ready.size() == 1) return ready.front();
    throw AutomationError::ambiguousKeyboard(ready.empty() ? std::move(list) : std::move(ready));
  }
  for (const auto& keyboard : list) {
    if (keyboard.id == *id) return keyboard;
  }
  // Checked before the sightings, so a keyboard being updated reports the update even when it was
  // seen earlier.
  if (activity_ && activity_->isBusy(*id)) throw AutomationError::firmwareUpdateInProgress();
  // A keyboard seen in this process and gone since is gone, even when another
  // of its model is attached; an identifier from elsewhere (another process,
  // before the keyboard was re-enumerated) means the one keyboard of its model.
  if (sightings_->contains(*id)) throw OrvaneError::deviceNotFound(*id);
  // A match needs exactly one listed keyboard of the identifier's vendor and product: two or none
  // end in deviceNotFound.
  const KeyboardSummary* sameModel = nullptr;
  for (const auto& keyboard : list) {
    if (keyboard.id.vendorID == id->vendorID && keyboard.id.productID == id->productID) {
      if (sameModel) throw OrvaneError::deviceNotFound(*id);
      sameModel = &keyboard;
    }
  }
  if (!sameModel) throw OrvaneError::deviceNotFound(*id);
  return *sameModel;
}

// MARK: Checks

KeyboardModel KeyboardAutomation::modelOf(const KeyboardSummary& keyboard) const {
  auto model = KeyboardModel::find(keyboard.id.vendorID, keyboard.id.productID);
  if (!model) throw OrvaneError::unsupportedModel();
  return *model;
}

void KeyboardAutomation::ensureNotUpdating(const KeyboardSummary& keyboard) const {
  if (activity_ && activity_->isBusy(keyboard.id)) {
    throw AutomationError::firmwareUpdateInProgress();
  }
}

void KeyboardAutomation::requireVendorInterface(const KeyboardSummary& keyboard,
                                                const KeyboardModel& model) {
  // The error names the model's vendor usage page that the keyboard lacks.
  if (!keyboard.exposes(model.vendorUsagePage)) {
    throw OrvaneError::interfaceNotFound(model.vendorUsagePage);
  }
}

ProfilePatch KeyboardAutomation::validate(const SettingsRequest& request,
                                          const KeyboardModel& model) {
  // An empty request fails before any field check, so it reports nothingToChange even on a model
  // that supports no field.
  if (request.isEmpty()) throw AutomationError::nothingToChange();
  const ProfileFieldSet supported = model.supportedFields();
  auto require = [&](ProfileField field) {
    if (!supported.contains(field)) throw AutomationError::fieldUnsupported(field, model);
  };

  // Members not asked for keep these values; the field set leaves them out.
  ProfileSettings values;
  values.color = LEDColor::white;
  ProfileFieldSet fields;

  if (request.effect) {
    require(ProfileField::effect);
    auto effect = model.effectNamed(*request.effect);
    if (!effect) throw AutomationError::unknownEffect(*request.effect, model);
    values.effect = effect->rawValue;
    fields.insert(ProfileField::effect);
  }
  if (request.brightness) {
    require(ProfileField::brightness);
    // For example brightness 5 or -1 fails with valueOutOfRange, while 0 through 4 are kept.
    if (!atMost(*request.brightness, 4)) {
      throw AutomationError::valueOutOfRange(ProfileField::brightness, *request.brightness);
    }
    values.brightness = *request.brightness;
    fields.insert(ProfileField::brightness);
  }
  if (request.speed) {
    require(ProfileField::speed);
    if (!atMost(*request.speed, 4)) {
      throw AutomationError::valueOutOfRange(ProfileField::speed, *request.speed);
    }
    values.speed = *request.speed;
    fields.insert(ProfileField::speed);
  }
  if (request.color) {
    // A fixed color needs both color fields and writes randomColor false with it. Any other color
    // form needs only randomColor and leaves color out of the patch.
    if (auto fixed = request.color->as<SettingsRequest::Color::Fixed>()) {
      require(ProfileField::color);
      require(ProfileField::randomColor);
      values.randomColor = false;
      values.color = fixed->color;
      fields.insert({ProfileField::randomColor, ProfileField::color});
    } else {
      require(ProfileField::randomColor);
      values.randomColor = true;
      fields.insert(ProfileField::randomColor);
    }
  }
  if (request.sleepSeconds) {
    require(ProfileField::sleepSeconds);
    if (!offOrWithin(*request.sleepSeconds, ProfileSettings::sleepSecondsRange)) {
      throw AutomationError::valueOutOfRange(ProfileField::sleepSeconds, *request.sleepSeconds);
    }
    values.sleepSeconds = *request.sleepSeconds;
    fields.insert(ProfileField::sleepSeconds);
  }
  if (request.deepSleepMinutes) {
    require(ProfileField::deepSleepMinutes);
    if (!offOrWithin(*request.deepSleepMinutes, ProfileSettings::deepSleepMinutesRange)) {
      throw AutomationError::valueOutOfRange(ProfileField::deepSleepMinutes,
                                             *request.deepSleepMinutes);
    }
    values.deepSleepMinutes = *request.deepSleepMinutes;
    fields.insert(ProfileField::deepSleepMinutes);
  }
  // Only fields in the set are to be written; the other members keep the defaults set above.
  return ProfilePatch(values, fields);
}

// MARK: Reads

KeyboardStatusReport KeyboardAutomation::status(const std::optional<KeyboardID>& id) const {
  auto keyboard = this->keyboard(id);
  auto model = modelOf(keyboard);
  // The model is looked up before the update check, so an unsupported model is reported even
  // during an update. Status needs no vendor interface.
  ensureNotUpdating(keyboard);
  std::optional<VendorSnapshot> snapshot;
  // Without a vendor interface the report carries no snapshot instead of failing.
  if (keyboard.hasVendorInterface()) snapshot = snapshot_(keyboard);
  return KeyboardStatusReport{std::move(keyboard), std::move(model), std::move(snapshot)};
}

BatteryStatus KeyboardAutomation::battery(const std::optional<KeyboardID>& id) const {
  auto keyboard = this->keyboard(id);
  auto model = modelOf(keyboard);
  // The checks run in this order, so a wired model reports noBattery even when its vendor
  // interface is missing or it is being updated.
  if (!model.isWireless) throw AutomationError::noBattery(model);
  requireVendorInterface(keyboard, model);
  ensureNotUpdating(keyboard);
  return readBattery_(keyboard);
}

KeyboardAutomation::Effects KeyboardAutomation::effects(const std::optional<KeyboardID>& id) const {
  auto keyboard = this->keyboard(id);
  auto model = modelOf(keyboard);
  // Built from the model alone with no device read, so it needs neither the vendor interface nor
  // the update check.
  return Effects{std::move(keyboard), model.lightingEffects};
}

std::vector<ProfilePreset> KeyboardAutomation::presets() const { return loadPresets_(); }

AsyncStream<ExternalConfigurationChange> KeyboardAutomation::changes() const {
  return feed_->changes();
}

// MARK: Writes

AutomationResult KeyboardAutomation::activateProfile(std::int64_t profile,
                                                     const std::optional<KeyboardID>& id) const {
  auto keyboard = this->keyboard(id);
  auto model = modelOf(keyboard);
  requireVendorInterface(keyboard, model);
  ensureNotUpdating(keyboard);
  // The range is checked after the device checks, so a busy keyboard reports the update before a
  // bad profile number. A profile that passes is below an int count, so the cast below fits.
  if (!profileInRange(profile, model)) {
    throw AutomationError::profileOutOfRange(profile, model);
  }
  return commit(ConfigurationIntent::withActiveProfile(static_cast<int>(profile)), keyboard, model,
                profile);
}

AutomationResult KeyboardAutomation::applySettings(const SettingsRequest& request,
                                                   const std::optional<std::int64_t>& profile,
                                                   const std::optional<KeyboardID>& id) const {
  auto keyboard = this->keyboard(id);
  auto model = modelOf(keyboard);
  requireVendorInterface(keyboard, model);
  ensureNotUpdating(keyboard);
  auto patch = validate(request, model);
  return write(patch, profile, keyboard, model);
}

AutomationResult KeyboardAutomation::applyPreset(const UUID& presetID,
                                                 const std::optional<std::int64_t>& profile,
                                                 const std::optional<KeyboardID>& id) const {
  // Presets are loaded and matched before the keyboard is resolved, so an unknown preset fails
  // without the discovery wait of a first call.
  const auto presets = loadPresets_();
  auto found = std::find_if(presets.begin(), presets.end(),
                            [&](const ProfilePreset& preset) { return preset.id == presetID; });
  if (found == presets.end()) throw AutomationError::presetNotFound(presetID);
  const ProfilePreset& preset = *found;

  auto keyboard = this->keyboard(id);
  auto model = modelOf(keyboard);
  requireVendorInterface(keyboard, model);
  ensureNotUpdating(keyboard);
  if (!preset.isCompatible(keyboard)) throw AutomationError::presetIncompatible(preset.name);
  // The effect is left out when the model does not know the preset's code.
  auto fields = model.applicableFields(preset.settings);
  // Empty when the model applies none of the preset's fields.
  if (fields.empty()) throw AutomationError::nothingToChange();
  return write(ProfilePatch(preset.settings, std::move(fields)), profile, keyboard, model);
}

AutomationResult KeyboardAutomation::write(const ProfilePatch& patch,
                                           const std::optional<std::int64_t>& profile,
                                           const KeyboardSummary& keyboard,
                                           const KeyboardModel& model) const {
  // Without a profile the patch targets the active one, whose number commit then takes from the
  // configuration read back.
  if (!profile) return commit(ConfigurationIntent::withActivePatch(patch), keyboard, model, {});
  if (!profileInRange(*profile, model)) {
    throw AutomationError::profileOutOfRange(*profile, model);
  }
  return commit(ConfigurationIntent::withProfilePatch(static_cast<int>(*profile), patch), keyboard,
                model, profile);
}

AutomationResult KeyboardAutomation::commit(const ConfigurationIntent& intent,
                                            const KeyboardSummary& keyboard,
                                            const KeyboardModel& model,
                                            std::optional<std::int64_t> profile) const {
  // A failure from apply_ propagates before anything is published or posted.
  auto configuration = apply_(intent, keyboard);
  // In-process first, then the other processes: a window of this process
  // never learns of the change later than another program does.
  feed_->publish(
      ExternalConfigurationChange{keyboard.id, ConfigurationChange::configuration(configuration)});
  signals_->post(CrossProcessSignal::configurationChanged);
  // For example activateProfile(2) reports profile 2, while a settings write with no profile
  // reports whichever profile the returned configuration shows active.
  const std::int64_t resultProfile = profile ? *profile : configuration.activeProfile;
  return AutomationResult{keyboard, model, std::move(configuration), resultProfile};
}

// MARK: Relay

void KeyboardAutomation::relayExternalChanges() const {
  const std::stop_token stop = currentStopToken();
  auto observation = signals_->observe(CrossProcessSignal::configurationChanged);
  while (true) {
    try {
      // An empty element means the observation ended. A stop during the wait ends the relay
      // through CancellationError.
      if (!observation.next(stop)) return;
    } catch (const CancellationError&) {
      return;
    }
    std::vector<KeyboardSummary> list;
    try {
      // keyboards() paces discovery on its first call and records the listed keyboards as sighted.
      list = keyboards();
    } catch (const CancellationError&) {
      return;
    } catch (const std::exception&) {
      list.clear();  // a failed listing counts as empty
    }
    for (const auto& keyboard : list) {
      // Keyboards without a vendor interface or under firmware update are not read.
      if (!keyboard.hasVendorInterface()) continue;
      if (activity_ && activity_->isBusy(keyboard.id)) continue;
      // Checked per keyboard, so a stop ends the relay between reads rather than after the whole
      // list.
      if (stop.stop_requested()) return;
      try {
        auto configuration = read_(keyboard);
        // Each read is published as an external change. The relay posts no signal back, so its own
        // reads never reach other processes as configurationChanged.
        feed_->publish(ExternalConfigurationChange{
            keyboard.id, ConfigurationChange::configuration(std::move(configuration))});
      } catch (const CancellationError&) {
        return;
      } catch (const std::exception&) {
        // A keyboard that cannot be read now is skipped; the next signal tries again.
      }
    }
  }
}

}  // namespace orvane
