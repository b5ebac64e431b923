/*
 * Provides the sample preset and the preview preset client, which keeps nothing. Listing and
 * importing give the sample, deleting does nothing, and saving builds a new preset without storing
 * it.
 */
#include "OrvaneFeatures/Dependencies/PresetClient.hpp"

#include <chrono>

namespace orvane {

const ProfilePreset& PresetClient::previewPreset() {
  static const ProfilePreset preset = [] {
    ProfileSettings settings;
    settings.effect = 2;
    settings.brightness = 1;
    settings.speed = 1;
    settings.randomColor = false;
    settings.color = LEDColor{0x00, 0x99, 0xFF};
    settings.sleepSeconds = 120;
    settings.deepSleepMinutes = 30;
    // A fixed identifier and date keep the sample the same on every run; its product ID matches
    // the sample keyboard's.
    return ProfilePreset(*UUID::parse("00000000-0000-0000-0000-00000000C0DE"), "夜间蓝光",
                         std::chrono::sys_seconds{std::chrono::seconds{1791000000}},
                         std::uint16_t{0x01E2}, settings);
  }();
  return preset;
}

PresetClient PresetClient::previewValue() {
  return {
      .presets = [] { return std::vector<ProfilePreset>{previewPreset()}; },
      // The name exactly as passed, the settings unchanged: a preview checks
      // nothing.
      .save =
          [](const std::string& name, const ProfileSettings& settings,
             const KeyboardSummary& keyboard) {
            // Each call gets a fresh random identifier, so saving one name twice gives two
            // distinct presets.
            return ProfilePreset(UUID::random(), name, std::chrono::system_clock::now(),
                                 keyboard.id.productID, settings);
          },
      .deletePreset = [](const UUID&) {},
      .importFile = [](const std::filesystem::path&) { return previewPreset(); },
  };
}

}  // namespace orvane
