#pragma once

#include "OrvaneFeatures/Firmware/FirmwareFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of FirmwareFeature and the store core under it are compiled once, in
// FirmwareFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<FirmwareFeature>;
extern template class TestStore<FirmwareFeature>;
}  // namespace orvane
