#pragma once

#include "OrvaneFeatures/Diagnostics/DiagnosticsFeature.hpp"
#include "OrvaneFeatures/Support/TestStore.hpp"

// The test store of DiagnosticsFeature and the store core under it are compiled once, in
// DiagnosticsFeatureTestStore.cpp, instead of in every test unit that drives the feature.
namespace orvane {
extern template class detail::StoreCore<DiagnosticsFeature>;
extern template class TestStore<DiagnosticsFeature>;
}  // namespace orvane
