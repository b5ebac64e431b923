#pragma once

// Sample data of the custom-firmware lab, shared by the reducer tests and the
// widget tests: a TAROK 75 on its USB cable, two definitions for it (and one
// for another model), a stock package and three saved variants.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/FirmwareVersion.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"
#include "OrvaneFeatures/Dependencies/KeyboardClient.hpp"

namespace orvane::testing::customfirmware {

using Lab = CustomFirmwareFeature;

inline UUID uuid(std::uint8_t last) {
  UUID::Bytes bytes{};
  bytes[15] = last;
  return UUID(bytes);
}

inline std::chrono::sys_seconds date(int seconds) {
  return std::chrono::sys_seconds{std::chrono::seconds{1767225600 + seconds}};  // 2026-01-01
}

// The TAROK 75 on its cable: it exposes its update interface (0xFFEF).
inline KeyboardSummary wiredKeyboard() { return KeyboardClient::previewKeyboard(); }

// The same keyboard over its receiver: no update interface.
inline KeyboardSummary wirelessKeyboard() {
  KeyboardSummary keyboard = wiredKeyboard();
  keyboard.transport = "";
  keyboard.interfaces.pop_back();
  return keyboard;
}

// A keyboard whose model the catalog does not know.
inline KeyboardSummary foreignKeyboard() {
  KeyboardSummary keyboard = wiredKeyboard();
  keyboard.id.vendorID = 0x1234;
  keyboard.id.productID = 0x5678;
  keyboard.product = "Other";
  keyboard.manufacturer = "Acme";
  return keyboard;
}

inline OptionValue value(std::string id, std::string name, bool isStock,
                         std::vector<ByteEdit> edits = {}) {
  return OptionValue{std::move(id), std::move(name), isStock, std::move(edits)};
}

// "keys" holds a verified Fn-lock switch and an experimental debounce menu;
// "lights" holds only experimental options; "empty" holds none.
inline FirmwareDefinition definition(std::string id = "tarok75-0117",
                                     std::uint16_t version = 0x0117,
                                     std::uint16_t productID = 0x01E2) {
  FirmwareDefinition definition;
  definition.id = std::move(id);
  definition.name = "TAROK 75 固件 " + FirmwareVersion{version}.description();
  // Each version's stock image has its own CRC: 0xAB17 for 0x0117.
  definition.firmware = FirmwareFingerprint{
      0x046A, productID, version, "QV_TAROK75_WIRELESS", 6000, 0x0000AB00u + (version & 0xFFu)};
  definition.groups = {
      OptionGroup{"keys", "按键", "改动按键的行为"},
      OptionGroup{"lights", "灯光", std::nullopt},
      OptionGroup{"empty", "预留", std::nullopt},
  };
  definition.options = {
      CustomizationOption{"fnlock",
                          "keys",
                          "Fn 锁定",
                          "开机即锁定 Fn",
                          OptionStability::verified,
                          {value("off", "关", true),
                           value("on", "开", false, {ByteEdit{0x100, {0x00, 0x00}, {0x01, 0x00}}})},
                          true},
      CustomizationOption{
          "debounce",
          "keys",
          "防抖",
          std::nullopt,
          OptionStability::experimental,
          {value("stock", "", true), value("fast", "快", false, {ByteEdit{0x200, {0x05}, {0x02}}}),
           value("slow", "慢", false, {ByteEdit{0x200, {0x05}, {0x09}}})},
          false},
      CustomizationOption{
          "glow",
          "lights",
          "呼吸灯",
          std::nullopt,
          OptionStability::experimental,
          {value("off", "关", true),
           value("on", "开", false, {ByteEdit{0x300, {0x00, 0x00, 0x00}, {0x01, 0x02, 0x03}}})},
          true},
  };
  return definition;
}

// The catalog: an older and a newer definition for the TAROK 75, one for
// another model, and one rejected file.
inline DefinitionCatalog catalog() {
  DefinitionCatalog catalog;
  catalog.definitions = {definition("tarok75-0110", 0x0110), definition("tarok75-0117", 0x0117),
                         definition("other-0100", 0x0100, 0x01F7)};
  catalog.origins.assign(catalog.definitions.size(), FirmwareDefinitionDocument::Origin::bundled);
  catalog.rejected = {
      CustomFirmwareError::invalidDefinition("broken.orvanefw", {DefinitionIssue::noValues("fn")})};
  return catalog;
}

// Only the newest TAROK 75 definition.
inline DefinitionCatalog singleCatalog() {
  DefinitionCatalog catalog;
  catalog.definitions = {definition()};
  catalog.origins = {FirmwareDefinitionDocument::Origin::bundled};
  return catalog;
}

inline FirmwarePackage stockPackage(std::uint8_t id = 0x51, std::uint32_t crc = 0x0000AB17) {
  UpdaterImage image;
  image.vendorID = 0x046A;
  image.productID = 0x01E2;
  image.usagePage = 0xFFEF;
  image.reportID = 5;
  image.firmware.assign(6000, 0);
  image.embeddedCRC = crc;
  return FirmwarePackage{uuid(id),
                         FirmwarePackage::Source::catalog(
                             FirmwareRelease("QV_TAROK75_WIRELESS_0117", 51, "0117", "0.1.1.7",
                                             "https://example.invalid/u.exe", "00", false)),
                         "00", std::move(image)};
}

inline FirmwarePackage localStockPackage(std::uint8_t id = 0x52) {
  FirmwarePackage package = stockPackage(id);
  package.source = FirmwarePackage::Source::localFile("/home/user/下载/TAROK75_0117.exe");
  return package;
}

inline FirmwareVariant variant(std::uint8_t id, std::string name, FirmwareSelections selections,
                               std::optional<std::uint32_t> builtCRC = std::nullopt,
                               std::string definitionID = "tarok75-0117") {
  return FirmwareVariant(uuid(id), std::move(name), std::move(definitionID), std::move(selections),
                         date(id), date(id + 100), builtCRC);
}

// "日常" (Fn lock, built), "夜间" (Fn lock and glow, not built), and a
// variant of the older definition.
inline Lab::Library library() {
  return Lab::Library{{variant(1, "日常", {{"fnlock", "on"}}, 0x1111AAAA),
                       variant(2, "夜间", {{"fnlock", "on"}, {"glow", "on"}}),
                       variant(3, "旧版", {}, std::nullopt, "tarok75-0110")},
                      {}};
}

inline FirmwareFlashRecord record(std::uint8_t id, std::uint32_t crc,
                                  std::optional<FirmwareVariant> variant, int when = 500) {
  return FirmwareFlashRecord(uuid(id), date(when), wiredKeyboard().id, "tarok75-0117", crc,
                             variant ? std::optional<UUID>(variant->id) : std::nullopt,
                             variant ? std::optional<std::string>(variant->name) : std::nullopt,
                             variant ? variant->selections : FirmwareSelections{});
}

// A lab that has loaded everything: the newest definition chosen, its stock
// package, the library, the keyboard on its stock firmware, and "日常"
// selected.
inline Lab::State loadedState(KeyboardSummary keyboard = wiredKeyboard()) {
  Lab::State state(std::move(keyboard));
  state.catalog = Loadable<DefinitionCatalog>::loaded(catalog());
  state.definitionID = "tarok75-0117";
  state.stock = Loadable<FirmwarePackage>::loaded(stockPackage());
  state.library = Loadable<Lab::Library>::loaded(library());
  state.device = Loadable<DeviceFirmwareStatus>::loaded(DeviceFirmwareStatus{0x0117, 0x0000AB17});
  state.select(uuid(1));
  return state;
}

// loadedState() with a change applied, for tables of states.
template <class Change>
Lab::State loadedStateWith(Change change, KeyboardSummary keyboard = wiredKeyboard()) {
  Lab::State state = loadedState(std::move(keyboard));
  change(state);
  return state;
}

inline CustomFirmwareInstall variantInstall(const FirmwareVariant& variant,
                                            std::uint32_t crc = 0x1111AAAA) {
  FirmwarePackage package = stockPackage(0x61, crc);
  package.source = FirmwarePackage::Source::customBuild(variant.id, variant.name);
  return CustomFirmwareInstall{variant.definitionID, std::move(package), variant};
}

inline CustomFirmwareInstall stockInstall() {
  return CustomFirmwareInstall{"tarok75-0117", stockPackage(), std::nullopt};
}

}  // namespace orvane::testing::customfirmware
