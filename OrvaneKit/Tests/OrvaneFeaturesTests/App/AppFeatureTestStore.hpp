#pragma once

#include "OrvaneFeatures/App/AppStore.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of AppFeature is compiled once, in AppFeatureTestStore.cpp,
// instead of in every test unit that drives the feature; the store core under
// it comes with the application's store.
namespace orvane {
extern template class TestStore<AppFeature>;
}  // namespace orvane
