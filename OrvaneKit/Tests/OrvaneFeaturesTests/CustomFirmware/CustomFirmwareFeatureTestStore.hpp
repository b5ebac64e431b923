#pragma once

#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of CustomFirmwareFeature and the store core under it are compiled once, in
// CustomFirmwareFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<CustomFirmwareFeature>;
extern template class TestStore<CustomFirmwareFeature>;
}  // namespace orvane
