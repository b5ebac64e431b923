/*
 * Builds the sample keyboard, battery and snapshot that the preview client returns for any
 * keyboard it is asked about. Each sample is a function-local static built on first use. That lets
 * previewSnapshot draw on previewBattery and the configuration sample without depending on static
 * initialisation order.
 */
#include "OrvaneFeatures/Dependencies/KeyboardClient.hpp"

#include <array>
#include <cstdint>

#include "OrvaneFeatures/Dependencies/ConfigurationClient.hpp"

namespace orvane {

const KeyboardSummary& KeyboardClient::previewKeyboard() {
  static const KeyboardSummary keyboard = [] {
    KeyboardSummary summary;
    summary.id = KeyboardID{0x046A, 0x01E2, 0x03100000};
    summary.product = "TAROK 75";
    summary.manufacturer = "ORVANE";
    summary.transport = "USB";
    summary.releaseNumber = 0x0117;
    summary.interfaces = {
        HIDInterfaceSummary{1, {{0x0001, 0x0006}}, 8, 1, 64, {}},
        HIDInterfaceSummary{
            2, {{0x0001, 0x0006}, {0x000C, 0x0001}, {0xFF1C, 0x0092}}, 64, 64, 0, {}},
        HIDInterfaceSummary{3, {{0xFFEF, 0x0000}}, 64, 64, 64, {}},
    };
    return summary;
  }();
  return keyboard;
}

const BatteryStatus& KeyboardClient::previewBattery() {
  static const BatteryStatus battery = [] {
    // A fixed reply goes through the real decoder, so the sample has exactly the shape a real read
    // would give.
    constexpr std::array<std::uint8_t, 6> reply{0x5F, 0x01, 0x00, 0x00, 0x00, 0x00};
    return BatteryStatus::decode(reply);
  }();
  return battery;
}

const VendorSnapshot& KeyboardClient::previewSnapshot() {
  static const VendorSnapshot snapshot = [] {
    // Only the first 14 of the 56 bytes are listed; the rest are zero.
    std::array<std::uint8_t, 56> reply{0xAA, 0x55, 0x00, 0x00, 0x6A, 0x04, 0xE2,
                                       0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
    return VendorSnapshot{previewBattery(), DeviceStatusBlock::decode(reply),
                          ConfigurationClient::previewConfiguration()};
  }();
  return snapshot;
}

KeyboardClient KeyboardClient::previewValue() {
  return {
      .keyboards = [] { return std::vector<KeyboardSummary>{previewKeyboard()}; },
      .updates =
          [] {
            using List = std::vector<KeyboardSummary>;
            // Delivers the one-keyboard list and then stays open, as a live stream would.
            return openSampleStream<List>({List{previewKeyboard()}});
          },
      .vendorSnapshot = [](const KeyboardSummary&) { return previewSnapshot(); },
      .battery = [](const KeyboardSummary&) { return previewBattery(); },
      .firmwareStatus = [](const KeyboardSummary&) { return kPreviewFirmwareStatus; },
  };
}

}  // namespace orvane
