#pragma once

#include "OrvaneFeatures/KeyTest/KeyTestFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of KeyTestFeature and the store core under it are compiled once, in
// KeyTestFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<KeyTestFeature>;
extern template class TestStore<KeyTestFeature>;
}  // namespace orvane
