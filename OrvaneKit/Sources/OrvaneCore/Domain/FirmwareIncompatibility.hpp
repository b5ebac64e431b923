#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>

namespace orvane {

// One reason why an update package does not fit a keyboard.
struct FirmwareIncompatibility {
  // The package targets another vendor/product than the connected keyboard.
  struct TargetMismatch {
    std::uint16_t packageVendorID = 0;
    std::uint16_t packageProductID = 0;
    std::uint16_t deviceVendorID = 0;
    std::uint16_t deviceProductID = 0;
    friend bool operator==(const TargetMismatch&, const TargetMismatch&) = default;
  };
  // The keyboard has no interface on the update interface's usage page.
  struct MissingOTAInterface {
    std::uint16_t usagePage = 0;
    friend bool operator==(const MissingOTAInterface&, const MissingOTAInterface&) = default;
  };
  // The keyboard's update reports are shorter than the update protocol needs.
  struct ReportTooShort {
    int length = 0;
    int required = 0;
    friend bool operator==(const ReportTooShort&, const ReportTooShort&) = default;
  };

  using Case = std::variant<TargetMismatch, MissingOTAInterface, ReportTooShort>;
  Case value;

  static FirmwareIncompatibility targetMismatch(std::uint16_t packageVendorID,
                                                std::uint16_t packageProductID,
                                                std::uint16_t deviceVendorID,
                                                std::uint16_t deviceProductID) {
    return {TargetMismatch{packageVendorID, packageProductID, deviceVendorID, deviceProductID}};
  }
  static FirmwareIncompatibility missingOTAInterface(std::uint16_t usagePage) {
    return {MissingOTAInterface{usagePage}};
  }
  static FirmwareIncompatibility reportTooShort(int length, int required) {
    return {ReportTooShort{length, required}};
  }

  friend bool operator==(const FirmwareIncompatibility&, const FirmwareIncompatibility&) = default;
};

}  // namespace orvane

template <>
struct std::hash<orvane::FirmwareIncompatibility> {
  std::size_t operator()(const orvane::FirmwareIncompatibility& value) const noexcept;
};
