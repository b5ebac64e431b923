#pragma once

// Keyboards, reads and presets for the tray's tests (the reducer's and the
// panel's): one model of each kind the panel tells apart.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/DeviceStatusBlock.hpp"
#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Support/UUID.hpp"

namespace orvane::menubartest {

inline constexpr std::uint16_t kMaker = 0x046A;
inline constexpr std::uint16_t kTarok75 = 0x01E2;       // wireless, RGB
inline constexpr std::uint16_t kBoard8Rgb = 0x00B7;     // wired, RGB
inline constexpr std::uint16_t kBoard1Single = 0x00B4;  // wired, one colour
inline constexpr std::uint16_t kVadirNoLight = 0x0077;  // wired, no backlight
inline constexpr std::uint16_t kUnknown = 0x7777;       // not in the catalog
inline constexpr std::uint16_t kVendorPage = 0xFF1C;

// A keyboard of `productID` at `location`; with `vendorInterface`, its
// interface `interfaceID` exposes the vendor page.
inline KeyboardSummary keyboard(std::uint16_t productID, std::uint32_t location = 0x01100000,
                                bool vendorInterface = true, std::uint64_t interfaceID = 2,
                                std::string product = "Keyboard") {
  KeyboardSummary summary;
  summary.id = KeyboardID{kMaker, productID, location};
  summary.product = std::move(product);
  summary.manufacturer = "ORVANE";
  summary.transport = "USB";
  summary.releaseNumber = 0x0117;
  summary.interfaces = {HIDInterfaceSummary{1, {{0x0001, 0x0006}}, 8, 1, 0, {}}};
  if (vendorInterface) {
    summary.interfaces.push_back(
        HIDInterfaceSummary{interfaceID, {{kVendorPage, 0x0092}}, 64, 64, 0, {}});
  }
  return summary;
}

inline ProfileSettings settings(std::uint8_t effect = 2, std::int64_t brightness = 2,
                                std::int64_t speed = 2, bool randomColor = false,
                                LEDColor color = {0x10, 0x20, 0x30}) {
  return ProfileSettings{effect, brightness, speed, randomColor, color, 0, 0};
}

// Profile `index` holding `values`, written as the keyboard stores them.
inline ProfileConfig profile(int index, const ProfileSettings& values) {
  ProfileConfig block{index, {}};
  block.raw = block.applying(ProfilePatch(values));
  return block;
}

// Three profiles, `active` active, each with settings(effect 2, brightness
// index + 1) unless `activeSettings` is given for the active one.
inline KeyboardConfiguration configuration(int active = 0,
                                           std::optional<ProfileSettings> activeSettings = {}) {
  std::vector<ProfileConfig> blocks;
  for (int index = 0; index < 3; ++index) {
    ProfileSettings values = settings(2, index + 1);
    if (index == active && activeSettings) values = *activeSettings;
    blocks.push_back(profile(index, values));
  }
  return KeyboardConfiguration::decode(active, blocks);
}

inline BatteryStatus battery(int percent,
                             BatteryCharging charging = BatteryCharging::notCharging()) {
  return BatteryStatus{percent, charging, {}};
}

inline DeviceStatusBlock wiredStatus() {
  return DeviceStatusBlock{kMaker, kTarok75, DeviceStatusBlock::ConnectionMode::wired(), {}};
}

inline VendorSnapshot snapshot(KeyboardConfiguration config = configuration(),
                               std::optional<BatteryStatus> level = std::nullopt,
                               std::optional<DeviceStatusBlock> status = std::nullopt) {
  return VendorSnapshot{std::move(level), std::move(status), std::move(config)};
}

inline UUID uuid(std::uint8_t last) {
  UUID::Bytes bytes{};
  bytes[15] = last;
  return UUID(bytes);
}

inline ProfilePreset preset(std::uint8_t id, std::string name, std::optional<std::uint16_t> product,
                            ProfileSettings values) {
  return ProfilePreset(uuid(id), std::move(name),
                       std::chrono::sys_seconds{std::chrono::seconds{1'700'000'000}}, product,
                       values);
}

}  // namespace orvane::menubartest
