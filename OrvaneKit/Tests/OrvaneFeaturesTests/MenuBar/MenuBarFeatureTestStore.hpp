#pragma once

#include "OrvaneFeatures/MenuBar/MenuBarFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of MenuBarFeature and the store core under it are compiled once, in
// MenuBarFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<MenuBarFeature>;
extern template class TestStore<MenuBarFeature>;
}  // namespace orvane
