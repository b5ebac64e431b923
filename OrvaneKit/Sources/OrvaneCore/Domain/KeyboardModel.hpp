#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Domain/LightingEffect.hpp"
#include "OrvaneCore/Domain/ProfileField.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Layouts/KeyboardLayout.hpp"

namespace orvane {

// One row of the supported-model catalog: everything the system knows about a
// keyboard or receiver model before it talks to the device. Other parts refer
// to a model by its vendor and product ID or by its name, so it is compared but
// neither hashed nor coded.
struct KeyboardModel {
  enum class Kind { keyboard, receiver };
  enum class Lighting { none, singleColor, rgb };
  enum class FirmwareFamily {
    telinkUSBOTA,
    sonixISP,
    downloadResource,
    fireWare2,
    evisionTelink,
    nordicDFU,
    unpublished
  };
  enum class Verification { hardware, driver };

  struct OTAInterface {
    std::uint16_t usagePage = 0;
    std::uint8_t reportID = 0;
    // The only update interface in the catalog; the synthetic updater uses it too.
    static constexpr OTAInterface standard() { return {0xFFEF, 5}; }
    friend constexpr bool operator==(const OTAInterface&, const OTAInterface&) = default;
  };

  static constexpr std::uint16_t makerVendorID = 0x046A;

  std::string name;
  std::uint16_t vendorID = 0;
  std::uint16_t productID = 0;
  int deviceIndex = 0;
  Kind kind = Kind::keyboard;
  bool isWireless = false;
  std::optional<std::string> catalogName;
  std::uint16_t vendorUsagePage = 0;
  std::uint8_t vendorReportID = 0;
  std::optional<OTAInterface> ota;
  FirmwareFamily firmwareFamily = FirmwareFamily::unpublished;
  KeyboardLayout layout;
  int profileCount = 0;
  Lighting lighting = Lighting::none;
  std::vector<LightingEffect> lightingEffects;
  bool hasSleepSettings = false;
  Verification verification = Verification::driver;

  // Builds a row from its seventeen fields; a model without lighting never
  // carries effects, whatever list is passed.
  KeyboardModel(std::string name, std::uint16_t vendorID, std::uint16_t productID, int deviceIndex,
                Kind kind, bool isWireless, std::optional<std::string> catalogName,
                std::uint16_t vendorUsagePage, std::uint8_t vendorReportID,
                std::optional<OTAInterface> ota, FirmwareFamily firmwareFamily,
                KeyboardLayout layout, int profileCount, Lighting lighting,
                std::vector<LightingEffect> lightingEffects, bool hasSleepSettings,
                Verification verification);

  // The catalog: 61 rows, wired keyboards first, then each wireless keyboard
  // directly followed by its receiver. Built once on first use.
  static const std::vector<KeyboardModel>& all();
  static const KeyboardModel& tarok75();
  static const KeyboardModel& tarok98();

  // The first row with both IDs, or nothing.
  static std::optional<KeyboardModel> find(std::uint16_t vendorID, std::uint16_t productID);
  // The same lookup without a copy; the row lives as long as the process.
  static const KeyboardModel* findRow(std::uint16_t vendorID, std::uint16_t productID);

  std::optional<LightingEffect> effect(std::uint8_t code) const;
  // Finds an effect by its English or Chinese name after lower-casing and
  // dropping white space, "-" and "_"; English first, first match wins.
  std::optional<LightingEffect> effectNamed(std::string_view text) const;

  ProfileFieldSet supportedFields() const;
  ProfileFieldSet applicableFields(const ProfileSettings& settings) const;
  // `base` with every applicable field taken from `wanted`.
  ProfileSettings applying(const ProfileSettings& wanted, const ProfileSettings& base) const;

  bool hasLighting() const { return lighting != Lighting::none; }
  bool hasRGB() const { return lighting == Lighting::rgb; }
  bool supportsFirmwareUpdate() const {
    return ota.has_value() && firmwareFamily == FirmwareFamily::telinkUSBOTA;
  }

  friend bool operator==(const KeyboardModel&, const KeyboardModel&) = default;
};

std::string_view toString(KeyboardModel::Kind kind);
std::string_view toString(KeyboardModel::Lighting lighting);
std::string_view toString(KeyboardModel::FirmwareFamily family);
std::string_view toString(KeyboardModel::Verification verification);

// Lower-cases `text` and drops white space, "-" and "_": the form in which
// effect names are compared.
std::string normalizedEffectName(std::string_view text);

}  // namespace orvane
