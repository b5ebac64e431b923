#pragma once

#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of ConfigurationFeature and the store core under it are compiled once, in
// ConfigurationFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<ConfigurationFeature>;
extern template class TestStore<ConfigurationFeature>;
}  // namespace orvane
