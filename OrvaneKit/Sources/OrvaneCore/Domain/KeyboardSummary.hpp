#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Domain/HIDUsage.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"

namespace orvane {

struct KeyboardModel;

// One top-level collection of a HID interface with its report sizes by report
// ID (the size includes the report-ID byte when the ID is not 0).
struct HIDCollectionSummary {
  HIDUsage usage;
  std::map<std::uint8_t, int> inputReports;
  std::map<std::uint8_t, int> outputReports;
  std::map<std::uint8_t, int> featureReports;

  friend bool operator==(const HIDCollectionSummary&, const HIDCollectionSummary&) = default;
};

// One HID interface of a keyboard, identified by the HID layer's registry ID.
struct HIDInterfaceSummary {
  std::uint64_t id = 0;
  std::vector<HIDUsage> usages;
  int maxInputReportSize = 0;
  int maxOutputReportSize = 0;
  int maxFeatureReportSize = 0;
  std::vector<HIDCollectionSummary> collections;

  // Whether the interface declares the page, in its own usages or in one of
  // its top-level collections.
  bool exposes(std::uint16_t usagePage) const;

  friend bool operator==(const HIDInterfaceSummary&, const HIDInterfaceSummary&) = default;
};

// What discovery knows of one attached keyboard.
struct KeyboardSummary {
  KeyboardID id;
  std::string product;
  std::string manufacturer;
  std::optional<std::string> serialNumber;
  std::string transport;
  std::uint16_t releaseNumber = 0;
  std::vector<HIDInterfaceSummary> interfaces;

  bool exposes(std::uint16_t usagePage) const;
  // The catalog row of the keyboard, if the catalog knows it.
  std::optional<KeyboardModel> model() const;
  const KeyboardModel* modelRow() const;
  // The catalog row; OrvaneError::unsupportedModel when the catalog does not
  // know the keyboard.
  const KeyboardModel& requiredModel() const;
  // A keyboard the catalog does not know never has a vendor interface.
  bool hasVendorInterface() const;
  // IDs of the interfaces on the model's vendor page, ascending.
  std::vector<std::uint64_t> vendorInterfaceIDs() const;
  // The model's name (or the product string), prefixed by the manufacturer
  // unless the name already contains it.
  std::string displayName() const;

  friend bool operator==(const KeyboardSummary&, const KeyboardSummary&) = default;
};

}  // namespace orvane
