#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane {

// The constants of the simulated custom-firmware lab: a synthetic stock image
// of the "QV TAROK 75" for each firmware version the simulation puts on a
// keyboard, the updater package that carries it, and an example definition
// over each image. The definitions' patch places mean nothing on a real
// keyboard.
//
// Every scenario's keyboard starts with the stock image of stockVersion; the
// official update of simulation writes the one of updateVersion (the
// application's simulated catalog offers it as the latest release, and its
// download is that image's package). A definition per version lets the lab
// recognise the keyboard's firmware after either, and build variants on the
// image that runs.
namespace SimulatedCustomFirmware {

inline constexpr std::uint16_t stockVersion = 0x0117;
inline constexpr std::uint16_t updateVersion = 0x0118;
inline constexpr std::array<std::uint16_t, 2> stockVersions{stockVersion, updateVersion};

inline constexpr std::string_view stockCatalogName = "QV_TAROK75_WIRELESS_0117";
inline constexpr std::string_view definitionID = "simulated-tarok75-0117";
// The trailing CRC-32 of the stock image; stockImage() carries it.
inline constexpr std::uint32_t stockCRC = 0x675ED3B0;

// The synthetic Telink image of version 0117, 6000 bytes; built once.
const std::vector<std::uint8_t>& stockImage();
// The updater package for the "QV TAROK 75" at version 0117; built once. Its
// firmware is byte for byte stockImage().
const std::vector<std::uint8_t>& stockUpdater();
// The example definition over stockImage() as UTF-8 JSON (schema 1); built
// on every call.
std::vector<std::uint8_t> definitionData();

// The same over the stock image of `version` (any of stockVersions), whose
// catalog release is "QV_TAROK75_WIRELESS_" + "%04X" and whose identifier is
// "simulated-tarok75-" + "%04X".
std::vector<std::uint8_t> definitionData(std::uint16_t version);

}  // namespace SimulatedCustomFirmware

}  // namespace orvane
