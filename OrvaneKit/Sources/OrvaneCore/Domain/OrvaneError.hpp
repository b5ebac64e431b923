/*
 * Declares the device layer's error type as a closed set of payload structs held in one variant.
 * Each case struct carries only the data its description needs and compares member by member.
 * OrvaneError builds on CaseError with this case set and adds one factory per case. The caseNames
 * table gives the name that describe() prints for each variant index. A new case means extending
 * the structs, the variant, caseNames and the factories together.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "OrvaneCore/Domain/DeviceBusyReason.hpp"
#include "OrvaneCore/Domain/FirmwareIncompatibility.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Support/CaseError.hpp"

namespace orvane {

// The cases of OrvaneError, named through it (OrvaneError::Timeout).
struct OrvaneErrorCases {
  // describe() renders it through the KeyboardID's own description().
  struct DeviceNotFound {
    KeyboardID keyboard;
    friend bool operator==(const DeviceNotFound&, const DeviceNotFound&) = default;
  };
  // Printed as four hex digits, e.g. a page of 12 appears as "interfaceNotFound(usagePage:
  // 0x000C)".
  struct InterfaceNotFound {
    std::uint16_t usagePage = 0;
    friend bool operator==(const InterfaceNotFound&, const InterfaceNotFound&) = default;
  };
  // Signed and printed in decimal by describe(), so a negative code keeps its minus sign.
  struct OpenFailed {
    std::int32_t code = 0;
    friend bool operator==(const OpenFailed&, const OpenFailed&) = default;
  };
  // This and the other cases with a lone text member print as name(text) through the generic
  // branch of describe().
  struct IoFailed {
    std::string text;
    friend bool operator==(const IoFailed&, const IoFailed&) = default;
  };
  struct Timeout {
    std::string text;
    friend bool operator==(const Timeout&, const Timeout&) = default;
  };
  struct MalformedReply {
    std::string text;
    friend bool operator==(const MalformedReply&, const MalformedReply&) = default;
  };
  // Both bytes print as two hex digits, e.g. command 0x05 with status 0x01 gives
  // "deviceRejected(command: 0x05, status: 0x01)".
  struct DeviceRejected {
    std::uint8_t command = 0;
    std::uint8_t status = 0;
    friend bool operator==(const DeviceRejected&, const DeviceRejected&) = default;
  };
  struct FirmwareFormat {
    std::string text;
    friend bool operator==(const FirmwareFormat&, const FirmwareFormat&) = default;
  };
  struct ChecksumMismatch {
    std::string text;
    friend bool operator==(const ChecksumMismatch&, const ChecksumMismatch&) = default;
  };
  // Equality compares the whole list in order, while describe() prints only its size.
  struct IncompatibleFirmware {
    std::vector<FirmwareIncompatibility> incompatibilities;
    friend bool operator==(const IncompatibleFirmware&, const IncompatibleFirmware&) = default;
  };
  // describe() prints the status as two hex digits.
  struct OtaFailed {
    std::uint8_t status = 0;
    friend bool operator==(const OtaFailed&, const OtaFailed&) = default;
  };
  struct Network {
    std::string text;
    friend bool operator==(const Network&, const Network&) = default;
  };
  struct PresetFormat {
    std::string text;
    friend bool operator==(const PresetFormat&, const PresetFormat&) = default;
  };
  struct UnsupportedSetting {
    std::string text;
    friend bool operator==(const UnsupportedSetting&, const UnsupportedSetting&) = default;
  };
  struct WriteNotApplied {
    std::string text;
    friend bool operator==(const WriteNotApplied&, const WriteNotApplied&) = default;
  };
  struct Storage {
    std::string text;
    friend bool operator==(const Storage&, const Storage&) = default;
  };
  // Defaults to inUse, which is also what toString returns for a reason value outside the named
  // cases.
  struct DeviceBusy {
    DeviceBusyReason reason = DeviceBusyReason::inUse;
    friend bool operator==(const DeviceBusy&, const DeviceBusy&) = default;
  };
  // Payload-free cases: any two values of the same case compare equal, and describe() prints the
  // bare case name.
  struct AccessDenied {
    friend bool operator==(const AccessDenied&, const AccessDenied&) = default;
  };
  struct Disconnected {
    friend bool operator==(const Disconnected&, const Disconnected&) = default;
  };
  // Thrown by KeyboardSummary::requiredModel when the catalog has no row for the keyboard.
  struct UnsupportedModel {
    friend bool operator==(const UnsupportedModel&, const UnsupportedModel&) = default;
  };

  // In declaration order; the index is the case's position.
  using Case =
      std::variant<DeviceNotFound, InterfaceNotFound, OpenFailed, IoFailed, Timeout, MalformedReply,
                   DeviceRejected, FirmwareFormat, ChecksumMismatch, IncompatibleFirmware,
                   OtaFailed, Network, PresetFormat, UnsupportedSetting, WriteNotApplied, Storage,
                   DeviceBusy, AccessDenied, Disconnected, UnsupportedModel>;
  // describe() indexes this table with Case::index(), so entry i must name alternative i and there
  // must be one entry per alternative.
  static constexpr std::string_view caseNames[] = {
      "deviceNotFound",   "interfaceNotFound",    "openFailed",      "ioFailed",
      "timeout",          "malformedReply",       "deviceRejected",  "firmwareFormat",
      "checksumMismatch", "incompatibleFirmware", "otaFailed",       "network",
      "presetFormat",     "unsupportedSetting",   "writeNotApplied", "storage",
      "deviceBusy",       "accessDenied",         "disconnected",    "unsupportedModel"};
};

// The one error type of the device layer: every failure of a keyboard,
// firmware, catalog, preset or storage operation below the features is one of
// these cases. User messages come from the presentation layer; what() is an
// English description for logs and tests only.
struct OrvaneError : CaseError<OrvaneError, OrvaneErrorCases> {
  using CaseError::CaseError;

  // Each factory wraps exactly one case, and the ones that take text move their string into the
  // payload.
  static OrvaneError deviceNotFound(KeyboardID keyboard) {
    return OrvaneError{DeviceNotFound{keyboard}};
  }
  static OrvaneError interfaceNotFound(std::uint16_t usagePage) {
    return OrvaneError{InterfaceNotFound{usagePage}};
  }
  static OrvaneError openFailed(std::int32_t code) { return OrvaneError{OpenFailed{code}}; }
  static OrvaneError ioFailed(std::string text) { return OrvaneError{IoFailed{std::move(text)}}; }
  static OrvaneError timeout(std::string text) { return OrvaneError{Timeout{std::move(text)}}; }
  static OrvaneError malformedReply(std::string text) {
    return OrvaneError{MalformedReply{std::move(text)}};
  }
  static OrvaneError deviceRejected(std::uint8_t command, std::uint8_t status) {
    return OrvaneError{DeviceRejected{command, status}};
  }
  static OrvaneError firmwareFormat(std::string text) {
    return OrvaneError{FirmwareFormat{std::move(text)}};
  }
  static OrvaneError checksumMismatch(std::string text) {
    return OrvaneError{ChecksumMismatch{std::move(text)}};
  }
  // Takes the list by value and moves it, so a temporary passed in is not copied.
  static OrvaneError incompatibleFirmware(std::vector<FirmwareIncompatibility> list) {
    return OrvaneError{IncompatibleFirmware{std::move(list)}};
  }
  static OrvaneError otaFailed(std::uint8_t status) { return OrvaneError{OtaFailed{status}}; }
  static OrvaneError network(std::string text) { return OrvaneError{Network{std::move(text)}}; }
  static OrvaneError presetFormat(std::string text) {
    return OrvaneError{PresetFormat{std::move(text)}};
  }
  static OrvaneError unsupportedSetting(std::string text) {
    return OrvaneError{UnsupportedSetting{std::move(text)}};
  }
  static OrvaneError writeNotApplied(std::string text) {
    return OrvaneError{WriteNotApplied{std::move(text)}};
  }
  static OrvaneError storage(std::string text) { return OrvaneError{Storage{std::move(text)}}; }
  // Keeps the given reason rather than the struct's inUse default.
  static OrvaneError deviceBusy(DeviceBusyReason reason) { return OrvaneError{DeviceBusy{reason}}; }
  static OrvaneError accessDenied() { return OrvaneError{AccessDenied{}}; }
  static OrvaneError disconnected() { return OrvaneError{Disconnected{}}; }
  static OrvaneError unsupportedModel() { return OrvaneError{UnsupportedModel{}}; }

  // The case name with its payload, for what().
  static std::string describe(const Case& value);
};

}  // namespace orvane
