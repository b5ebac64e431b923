#pragma once

#include "OrvaneFeatures/DeviceInfo/DeviceInfoFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of DeviceInfoFeature and the store core under it are compiled once, in
// DeviceInfoFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<DeviceInfoFeature>;
extern template class TestStore<DeviceInfoFeature>;
}  // namespace orvane
