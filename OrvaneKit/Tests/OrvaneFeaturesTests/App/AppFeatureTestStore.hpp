#pragma once

#include "OrvaneFeatures/App/AppFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of AppFeature and the store core under it are compiled once, in
// AppFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<AppFeature>;
extern template class TestStore<AppFeature>;
}  // namespace orvane
