#pragma once

#include "OrvaneFeatures/App/KeyboardFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of KeyboardFeature and the store core under it are compiled once, in
// KeyboardFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<KeyboardFeature>;
extern template class TestStore<KeyboardFeature>;
}  // namespace orvane
