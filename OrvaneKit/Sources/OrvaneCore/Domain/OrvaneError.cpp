/*
 * Renders error cases and busy reasons as English text for logs and tests, and hashes firmware
 * incompatibilities. describe picks one branch per payload type at compile time and puts in front
 * the case name found by the variant's index.
 */
#include "OrvaneCore/Domain/OrvaneError.hpp"

#include <cstdio>

namespace orvane {

std::string_view toString(DeviceBusyReason reason) {
  switch (reason) {
    case DeviceBusyReason::updatingFirmware:
      return "updatingFirmware";
    case DeviceBusyReason::inUse:
      return "inUse";
  }
  // Reached only for a value outside the enum's named cases, which falls back to inUse.
  return "inUse";
}

namespace {

// Zero-padded uppercase hex with a 0x prefix, where width is the minimum digit count: hex(0x5, 2)
// gives "0x05" and hex(0x1A, 4) gives "0x001A".
std::string hex(unsigned value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", width, value);
  return text;
}

}  // namespace

std::string OrvaneError::describe(const Case& value) {
  std::string name(caseNames[value.index()]);
  return std::visit(
      [&name](const auto& payload) -> std::string {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, OrvaneError::DeviceNotFound>) {
          return name + "(" + payload.keyboard.description() + ")";
        } else if constexpr (std::is_same_v<T, OrvaneError::InterfaceNotFound>) {
          return name + "(usagePage: " + hex(payload.usagePage, 4) + ")";
        } else if constexpr (std::is_same_v<T, OrvaneError::OpenFailed>) {
          return name + "(" + std::to_string(payload.code) + ")";
        } else if constexpr (std::is_same_v<T, OrvaneError::DeviceRejected>) {
          return name + "(command: " + hex(payload.command, 2) +
                 ", status: " + hex(payload.status, 2) + ")";
        } else if constexpr (std::is_same_v<T, OrvaneError::IncompatibleFirmware>) {
          // Only the count is printed, e.g. "incompatibleFirmware(2 reasons)".
          return name + "(" + std::to_string(payload.incompatibilities.size()) + " reasons)";
        } else if constexpr (std::is_same_v<T, OrvaneError::OtaFailed>) {
          return name + "(status: " + hex(payload.status, 2) + ")";
        } else if constexpr (std::is_same_v<T, OrvaneError::DeviceBusy>) {
          return name + "(" + std::string(toString(payload.reason)) + ")";
        } else if constexpr (requires { payload.text; }) {
          // Covers every remaining case that has a text member, such as ioFailed or timeout. Cases
          // without a payload fall through to the bare name.
          return name + "(" + payload.text + ")";
        } else {
          return name;
        }
      },
      value);
}

}  // namespace orvane

std::size_t std::hash<orvane::FirmwareIncompatibility>::operator()(
    const orvane::FirmwareIncompatibility& value) const noexcept {
  // Seeding with the alternative index makes the case itself part of the hash.
  std::size_t seed = value.value.index();
  auto mix = [&seed](std::size_t part) {
    // Mixes each part into the seed with the golden-ratio constant and two shifts, so the order of
    // the parts changes the result.
    seed ^= part + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  std::visit(
      [&mix](const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, orvane::FirmwareIncompatibility::TargetMismatch>) {
          mix(payload.packageVendorID);
          mix(payload.packageProductID);
          mix(payload.deviceVendorID);
          mix(payload.deviceProductID);
        } else if constexpr (std::is_same_v<T,
                                            orvane::FirmwareIncompatibility::MissingOTAInterface>) {
          mix(payload.usagePage);
        } else {
          // The remaining case hashes its length and its required value.
          mix(static_cast<std::size_t>(payload.length));
          mix(static_cast<std::size_t>(payload.required));
        }
      },
      value.value);
  return seed;
}
