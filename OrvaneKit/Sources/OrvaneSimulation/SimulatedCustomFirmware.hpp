#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane {

// The constants of the simulated custom-firmware lab: a synthetic stock image
// of the "QV TAROK 75" at version 0117, the updater package that carries it,
// and an example definition over that image. The definition's patch places
// mean nothing on a real keyboard.
namespace SimulatedCustomFirmware {

inline constexpr std::uint16_t stockVersion = 0x0117;
inline constexpr std::string_view stockCatalogName = "QV_TAROK75_WIRELESS_0117";
inline constexpr std::string_view definitionID = "simulated-tarok75-0117";
// The trailing CRC-32 of the stock image; stockImage() carries it.
inline constexpr std::uint32_t stockCRC = 0x675ED3B0;

// The synthetic Telink image of version 0117, 6000 bytes; built once.
const std::vector<std::uint8_t>& stockImage();
// The updater package for the "QV TAROK 75" at version 0117; built once. Its
// firmware is byte for byte stockImage().
const std::vector<std::uint8_t>& stockUpdater();
// The example definition as UTF-8 JSON (schema 1); built on every call.
std::vector<std::uint8_t> definitionData();

}  // namespace SimulatedCustomFirmware

}  // namespace orvane
