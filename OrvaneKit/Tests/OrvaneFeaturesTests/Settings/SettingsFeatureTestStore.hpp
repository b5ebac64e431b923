#pragma once

#include "OrvaneFeatures/Settings/SettingsFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of SettingsFeature and the store core under it are compiled once, in
// SettingsFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<SettingsFeature>;
extern template class TestStore<SettingsFeature>;
}  // namespace orvane
