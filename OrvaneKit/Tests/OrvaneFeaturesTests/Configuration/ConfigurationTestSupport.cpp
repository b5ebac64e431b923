/*
 * Builds the fixtures the configuration tests share, and a JSON form of the feature's state so the
 * test store can show which field differs. to_json renders State as one object whose keys carry
 * two-digit prefixes, so keys ordered by name stay in field order. The helpers in the anonymous
 * namespace turn the editor, patches, configurations and Loadable values into JSON for it. The
 * testing::config functions build on each other: settings() feeds block(), block() feeds
 * configuration(), and loadedState() combines a configuration with a keyboard summary into a state
 * whose active profile is already read and shown.
 */
#include "Configuration/ConfigurationTestSupport.hpp"

#include <chrono>

#include "OrvaneCore/Support/IsoDate.hpp"

namespace orvane {
namespace {

// A viewing editor shows only its base settings. An editing one shows base, draft, dirty field
// names and the saving flag. When a save context is present, it also shows what was submitted and
// which fields were edited.
Json describe(const ProfileEditor& editor) {
  if (editor.isViewing()) return Json{{"viewing", editor.base()}};
  const auto& editing = *editor.editing();
  Json fields = Json::array();
  for (ProfileField field : editing.dirty) fields.push_back(toString(field));
  Json json{{"base", editing.base},
            {"draft", editing.draft},
            {"dirty", fields},
            {"isSaving", editing.isSaving}};
  if (editing.saveContext) {
    Json edited = Json::array();
    for (ProfileField field : editing.saveContext->edited) edited.push_back(toString(field));
    json["saveContext"] = Json{{"submitted", editing.saveContext->submitted}, {"edited", edited}};
  }
  return Json{{"editing", json}};
}

// An absent patch becomes JSON null. Otherwise it becomes the field names plus the values, which
// are null when the patch carries none.
Json describe(const std::optional<ProfilePatch>& patch) {
  if (!patch) return nullptr;
  Json fields = Json::array();
  for (ProfileField field : patch->fields) fields.push_back(toString(field));
  return Json{{"fields", fields}, {"values", patch->values ? Json(*patch->values) : Json()}};
}

Json describe(const KeyboardConfiguration& configuration) {
  Json profiles = Json::array();
  for (const auto& block : configuration.profiles) {
    profiles.push_back(Json{{"profile", block.profile}, {"settings", block.settings()}});
  }
  return Json{{"active", configuration.activeProfile}, {"profiles", profiles}};
}

// Checks idle, then loading, then failure, and only after that dereferences the value. The
// caller's each renders the loaded value, so one template serves both the configuration and the
// preset list.
template <class T, class Describe>
Json describe(const Loadable<T>& loadable, Describe each) {
  if (loadable.isIdle()) return "idle";
  if (loadable.isLoading()) return "loading";
  if (const auto* message = loadable.failureMessage()) return Json{{"failed", *message}};
  return Json{{"loaded", each(*loadable.value())}};
}

// Null when empty, otherwise the value's own JSON form.
template <class T>
Json optional(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

}  // namespace

void to_json(Json& json, const ConfigurationFeature::State& state) {
  Json pending = Json::array();
  // A pending change that is not a Profile block is taken to be a whole Configuration.
  for (const auto& change : state.configuration.pending) {
    if (const auto* block = change.as<ConfigurationChange::Profile>()) {
      pending.push_back(
          Json{{"profile", block->block.profile}, {"settings", block->block.settings()}});
    } else {
      pending.push_back(describe(change.as<ConfigurationChange::Configuration>()->configuration));
    }
  }
  json = Json{
      {"01 keyboard", state.keyboard.id.description()},
      {"02 isConnected", state.isConnected},
      {"03 configuration",
       describe(state.configuration, [](const KeyboardConfiguration& c) { return describe(c); })},
      {"04 configurationRevision", state.configuration.revision},
      {"05 loadGeneration", state.configuration.generation},
      {"06 pending", pending},
      {"07 selectedProfile", optional(state.selectedProfile)},
      {"08 editor", state.editor ? describe(*state.editor) : Json()},
      {"09 activatingProfile", optional(state.activatingProfile)},
      {"10 queuedActivation", optional(state.queuedActivation)},
      {"11 savingPatch", describe(state.savingPatch)},
      {"12 queuedSave", describe(state.queuedSave)},
      {"13 saveGeneration", state.saveGeneration},
      {"14 activationGeneration", state.activationGeneration},
      {"15 presets",
       describe(state.presets, [](const std::vector<ProfilePreset>& list) { return Json(list); })},
      {"16 presetName", state.presetName},
      {"17 banner",
       state.banner ? Json{{"message", state.banner->message}, {"isError", state.banner->isError}}
                    : Json()},
      {"18 isImporting", state.isImporting},
      {"19 exportingPreset", state.exportingPreset ? Json(*state.exportingPreset) : Json()},
      {"20 alert", state.alert ? Json(state.alert->title) : Json()},
  };
}

namespace testing::config {

// Interface 1 is always listed. Interface 2 is added only when vendorInterface is set, so tests
// can build a keyboard without it.
KeyboardSummary keyboard(std::uint16_t productID, bool vendorInterface) {
  KeyboardSummary summary;
  summary.id = KeyboardID{KeyboardModel::makerVendorID, productID, 0x03100000};
  summary.product = "Test keyboard";
  summary.manufacturer = "ORVANE";
  summary.transport = "USB";
  summary.interfaces = {HIDInterfaceSummary{1, {{0x0001, 0x0006}}, 8, 1, 0, {}}};
  if (vendorInterface) {
    summary.interfaces.push_back(HIDInterfaceSummary{2, {{0xFF1C, 0x0092}}, 64, 64, 0, {}});
  }
  return summary;
}

ProfileSettings settings() {
  ProfileSettings values;
  values.effect = 3;
  values.brightness = 2;
  values.speed = 2;
  values.randomColor = false;
  values.color = LEDColor{0xCC, 0x33, 0x66};
  values.sleepSeconds = 300;
  values.deepSleepMinutes = 30;
  return values;
}

ProfileConfig block(int profile, const ProfileSettings& values) {
  ProfileConfig config;
  config.profile = profile;
  // raw comes from applying a patch made from values to the freshly made config, rather than from
  // setting fields one by one.
  config.raw = config.applying(ProfilePatch(values));
  return config;
}

KeyboardConfiguration configuration(int active) {
  std::vector<ProfileConfig> blocks;
  // Indices 0, 1 and 2 get brightness 1, 2 and 3, so the three profiles differ from each other and
  // from settings().
  for (int index = 0; index < 3; ++index) {
    ProfileSettings values = settings();
    values.brightness = index + 1;
    blocks.push_back(block(index, values));
  }
  return KeyboardConfiguration::decode(active, std::move(blocks));
}

ProfilePreset preset(std::string name, std::optional<std::uint16_t> productID,
                     const ProfileSettings& values, std::uint8_t idByte) {
  // Only the last UUID byte varies, so idByte alone tells presets apart. The creation time is
  // fixed, so presets built separately in a test and in a stub compare equal.
  UUID::Bytes bytes{};
  bytes[15] = idByte;
  return ProfilePreset(UUID(bytes), std::move(name),
                       std::chrono::sys_seconds{std::chrono::seconds{1767225600}}, productID,
                       values);
}

Error deviceError(std::string text) { return Error(OrvaneError::ioFailed(std::move(text))); }

// selectedProfile and the viewing editor both follow read's active profile, and the configuration
// is marked loaded at generation 1.
State loadedState(const KeyboardConfiguration& read, KeyboardSummary summary) {
  State state(std::move(summary));
  state.configuration = Loadable<KeyboardConfiguration>::loaded(read);
  state.configuration.generation = 1;
  state.selectedProfile = read.activeProfile;
  state.editor = ProfileEditor::viewing(read.activeProfileConfig().settings());
  return state;
}

}  // namespace testing::config
}  // namespace orvane
